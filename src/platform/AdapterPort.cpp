/*
 * Forwards serial port calls to either the device port or a virtual port made by a registered
 * factory. open() looks the name up in a process-wide registry and sets active_, through which the
 * other calls go.
 */
#include "platform/AdapterPort.h"

#include <map>
#include <mutex>

namespace fennick {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, AdapterPort::Factory> factories;
};

Registry& registry() {
    // Created on first use, so registration works even during static initialisation of other
    // source files.
    static Registry r;
    return r;
}

}  // namespace

void AdapterPort::registerVirtualPort(const std::string& name, Factory factory) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Registering a name again replaces its factory.
    r.factories[name] = std::move(factory);
}

bool AdapterPort::isVirtualPort(const std::string& name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.factories.count(name) != 0;
}

bool AdapterPort::open(const std::string& name) {
    device_.close();
    virtualFailure_.clear();
    if (virtual_) {
        virtual_->close();
        virtual_.reset();
    }
    // Pointing back at the device before anything can fail keeps active_ from dangling after the
    // old virtual port is destroyed.
    active_ = &device_;
    Factory factory;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.factories.find(name);
        if (it != r.factories.end()) {
            // The factory is copied so that it runs after the lock is released; it may then use
            // the registry without deadlock.
            factory = it->second;
        }
    }
    if (!factory) {
        return device_.open(name);
    }
    virtual_ = factory();
    if (!virtual_ || !virtual_->open(name)) {
        // The reason must be saved before reset() destroys the object that holds it.
        virtualFailure_ = virtual_ ? virtual_->openFailure() : std::string();
        virtual_.reset();
        return false;
    }
    active_ = virtual_.get();
    return true;
}

void AdapterPort::close() {
    active_->close();
}
bool AdapterPort::isOpen() const {
    return active_->isOpen();
}
std::size_t AdapterPort::read(std::uint8_t* buffer, std::size_t count) {
    return active_->read(buffer, count);
}
std::size_t AdapterPort::write(const std::uint8_t* data, std::size_t count) {
    return active_->write(data, count);
}
void AdapterPort::pause(int milliseconds) {
    active_->pause(milliseconds);
}
void AdapterPort::discardQueued() {
    active_->discardQueued();
}
bool AdapterPort::hungUp() const {
    return active_->hungUp();
}
std::string AdapterPort::openFailure() const {
    return virtualFailure_.empty() ? active_->openFailure() : virtualFailure_;
}

}  // namespace fennick
