#pragma once
// The program entry of the engraver.

namespace kestrun {

// Runs the whole engraver on its interpreter thread and answers the exit status.
int main(int argc, char** argv);

} // namespace kestrun
