#pragma once

// One change handed to a document session: a song edit command, or a function over the
// song (with or without its own summary). The functions run once, on the main thread,
// while the session applies the change; they may throw GridError.

#include "sketch/edit/song_edit_command.hpp"
#include "sketch/model/song.hpp"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace ondrel::engine {

// A new song and the one-line summary of what changed.
struct DescribedSong {
    sketch::Song song;
    std::string summary;
};

class SessionChange {
public:
    struct Command {
        sketch::SongEditCommand command;
        bool keepNotes = false;
        std::optional<std::string> name;
    };
    struct Closure {
        std::string name;
        std::function<sketch::Song(const sketch::Song&)> body;
    };
    struct Described {
        std::string name;
        std::function<DescribedSong(const sketch::Song&)> body;
    };

    std::variant<Command, Closure, Described> value;

    static SessionChange command(sketch::SongEditCommand command, bool keepNotes = false,
                                 std::optional<std::string> name = std::nullopt) {
        return SessionChange{Command{std::move(command), keepNotes, std::move(name)}};
    }
    static SessionChange closure(std::string name, std::function<sketch::Song(const sketch::Song&)> body) {
        return SessionChange{Closure{std::move(name), std::move(body)}};
    }
    static SessionChange described(std::string name, std::function<DescribedSong(const sketch::Song&)> body) {
        return SessionChange{Described{std::move(name), std::move(body)}};
    }

    // The change's action name: the given name, or for an unnamed command its default name.
    std::string name() const;

    // The command's case name in words, its first letter capital: moveSection gives
    // "Move section".
    static std::string defaultName(const sketch::SongEditCommand& command);
};

} // namespace ondrel::engine
