#pragma once

// The one application-wide listener for MIDI keyboards: it keeps the list of sources, the
// chosen source and the on/off switch, and hands every note event to the first registered
// receiver that wants it. Everything runs on the main thread.

#include "engine/runtime/observer_list.hpp"
#include "ports/midi_input_port.hpp"
#include "sketch/steps/midi_event.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::engine {

// A receiver of MIDI events: a document's grid. Held weakly.
class MIDIReceiving {
public:
    virtual ~MIDIReceiving() = default;

    // Whether it wants events now.
    virtual bool isReceiving() const = 0;
    virtual void receive(const sketch::MIDIEvent& event) = 0;
    // Input was switched, another source chosen or listening stopped: drop what is held.
    virtual void inputChanged() = 0;

protected:
    MIDIReceiving() = default;
    MIDIReceiving(const MIDIReceiving&) = default;
    MIDIReceiving& operator=(const MIDIReceiving&) = default;
};

class MIDIInputService : public std::enable_shared_from_this<MIDIInputService> {
    struct Passkey {};

public:
    enum class Property { isEnabled, selectedSourceID, sources, selectedSourceName };

    static std::shared_ptr<MIDIInputService> make(std::shared_ptr<ports::MIDIInputPort> source, bool isEnabled,
                                                  std::optional<std::int32_t> selectedSourceID,
                                                  std::optional<std::string> selectedSourceName);
    MIDIInputService(Passkey, std::shared_ptr<ports::MIDIInputPort> source, bool isEnabled);
    MIDIInputService(const MIDIInputService&) = delete;
    MIDIInputService& operator=(const MIDIInputService&) = delete;

    bool isEnabled() const { return isEnabled_; }
    // A change is stored, announced and told to every live receiver; the port keeps
    // listening to every source either way.
    void setEnabled(bool enabled);
    const std::optional<std::int32_t>& selectedSourceID() const { return selectedSourceID_; }
    void setSelectedSourceID(std::optional<std::int32_t> id);
    const std::vector<ports::MIDISourceInfo>& sources() const { return sources_; }
    const std::optional<std::string>& selectedSourceName() const { return selectedSourceName_; }
    void setSelectedSourceName(std::optional<std::string> name);
    bool started() const { return started_; }
    const std::shared_ptr<ports::MIDIInputPort>& source() const { return source_; }

    // A source is chosen and the port does not list it now.
    bool selectedSourceIsMissing() const;
    bool hasNoSources() const { return sources_.empty(); }

    void start();
    void stop();
    // Appends the receiver, dropping gone entries and an earlier entry of the same receiver.
    void registerReceiver(const std::shared_ptr<MIDIReceiving>& receiver);
    void unregisterReceiver(const std::shared_ptr<MIDIReceiving>& receiver);
    std::size_t receiverCount() const { return receivers.size(); }

    std::uint64_t observe(std::function<void(Property)> call) { return notices.observe(std::move(call)); }
    void removeObserver(std::uint64_t id) { notices.remove(id); }

private:
    void refreshSources();
    void deliver(const sketch::MIDIEvent& event);
    void tellReceivers();
    void dropReceiver(const MIDIReceiving* receiver);

    std::shared_ptr<ports::MIDIInputPort> source_;
    bool isEnabled_ = true;
    std::optional<std::int32_t> selectedSourceID_;
    std::vector<ports::MIDISourceInfo> sources_;
    std::optional<std::string> selectedSourceName_;
    std::vector<std::weak_ptr<MIDIReceiving>> receivers;
    bool started_ = false;
    ChangeNotices<Property> notices;
};

} // namespace ondrel::engine
