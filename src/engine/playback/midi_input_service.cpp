#include "engine/playback/midi_input_service.hpp"

#include <algorithm>

namespace ondrel::engine {

std::shared_ptr<MIDIInputService> MIDIInputService::make(std::shared_ptr<ports::MIDIInputPort> source,
                                                         bool isEnabled, std::optional<std::int32_t> selectedSourceID,
                                                         std::optional<std::string> selectedSourceName) {
    auto service = std::make_shared<MIDIInputService>(Passkey{}, std::move(source), isEnabled);
    service->setSelectedSourceID(selectedSourceID);
    service->setSelectedSourceName(std::move(selectedSourceName));
    return service;
}

MIDIInputService::MIDIInputService(Passkey, std::shared_ptr<ports::MIDIInputPort> source, bool isEnabled)
    : source_(std::move(source)), isEnabled_(isEnabled) {}

void MIDIInputService::setEnabled(bool enabled) {
    if (enabled == isEnabled_) {
        return;
    }
    notices.assignAlways(isEnabled_, enabled, Property::isEnabled);
    tellReceivers();
}

void MIDIInputService::setSelectedSourceID(std::optional<std::int32_t> id) {
    if (id == selectedSourceID_) {
        return;
    }
    notices.assignAlways(selectedSourceID_, id, Property::selectedSourceID);
    tellReceivers();
}

void MIDIInputService::setSelectedSourceName(std::optional<std::string> name) {
    notices.assign(selectedSourceName_, std::move(name), Property::selectedSourceName);
}

bool MIDIInputService::selectedSourceIsMissing() const {
    if (!selectedSourceID_) {
        return false;
    }
    return std::none_of(sources_.begin(), sources_.end(),
                        [this](const ports::MIDISourceInfo& info) { return info.uniqueID == *selectedSourceID_; });
}

void MIDIInputService::start() {
    if (started_) {
        return;
    }
    started_ = true;
    std::weak_ptr<MIDIInputService> weak = weak_from_this();
    source_->eventHandler = [weak](const sketch::MIDIEvent& event) {
        if (auto self = weak.lock()) {
            self->deliver(event);
        }
    };
    source_->sourcesChanged = [weak] {
        if (auto self = weak.lock()) {
            self->refreshSources();
        }
    };
    source_->start();
    refreshSources();
}

void MIDIInputService::stop() {
    if (!started_) {
        return;
    }
    started_ = false;
    source_->stop();
    source_->eventHandler = nullptr;
    source_->sourcesChanged = nullptr;
    tellReceivers();
}

void MIDIInputService::refreshSources() {
    notices.assign(sources_, source_->sources(), Property::sources);
    if (selectedSourceID_) {
        const auto found = std::find_if(sources_.begin(), sources_.end(), [this](const ports::MIDISourceInfo& info) {
            return info.uniqueID == *selectedSourceID_;
        });
        if (found != sources_.end() && selectedSourceName_ != found->name) {
            setSelectedSourceName(found->name);
        }
    } else if (selectedSourceName_) {
        setSelectedSourceName(std::nullopt);
    }
}

void MIDIInputService::deliver(const sketch::MIDIEvent& event) {
    if (!isEnabled_ || (selectedSourceID_ && event.sourceID != *selectedSourceID_)) {
        return;
    }
    const auto snapshot = receivers;
    for (const auto& entry : snapshot) {
        if (auto receiver = entry.lock(); receiver && receiver->isReceiving()) {
            receiver->receive(event);
            return;
        }
    }
}

void MIDIInputService::tellReceivers() {
    const auto snapshot = receivers;
    for (const auto& entry : snapshot) {
        if (auto receiver = entry.lock()) {
            receiver->inputChanged();
        }
    }
}

void MIDIInputService::dropReceiver(const MIDIReceiving* receiver) {
    std::erase_if(receivers, [receiver](const std::weak_ptr<MIDIReceiving>& entry) {
        auto alive = entry.lock();
        return !alive || alive.get() == receiver;
    });
}

void MIDIInputService::registerReceiver(const std::shared_ptr<MIDIReceiving>& receiver) {
    dropReceiver(receiver.get());
    receivers.push_back(receiver);
}

void MIDIInputService::unregisterReceiver(const std::shared_ptr<MIDIReceiving>& receiver) {
    dropReceiver(receiver.get());
}

} // namespace ondrel::engine
