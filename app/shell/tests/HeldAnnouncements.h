#pragma once
// The route of the devices' messages to the main window, holding back the capture announcements
// (WMU_DEVICE_NEW_DATA) of the devices asked for: a device whose announcement is held has handed a
// capture over and waits until the window has drawn it, which the window cannot do before it has
// the announcement. Install it after the program has started; it must outlive the devices'
// threads (it puts the route back when it goes).
#include "kit/ModuleHost.h"
#include "messages/Messages.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <vector>

struct SharedMemControlHandle;

class HeldAnnouncements : public corvanta::MessageSink {
public:
    HeldAnnouncements() : m_route(corvanta::ModuleHost::messageSink()), m_window(corvanta::ModuleHost::mainWindow()) {
        corvanta::ModuleHost::setMessageSink(this, m_window);
    }
    ~HeldAnnouncements() override {
        release();
        if (corvanta::ModuleHost::messageSink() == this)
            corvanta::ModuleHost::setMessageSink(m_route, m_window);
    }
    HeldAnnouncements(const HeldAnnouncements&) = delete;
    HeldAnnouncements& operator=(const HeldAnnouncements&) = delete;

    // From now on the announcements of the device are held.
    void hold(const SharedMemControlHandle* device) {
        std::lock_guard lock(m_mutex);
        m_holding.insert(key(device));
    }
    // The devices whose announcement is held.
    std::set<const SharedMemControlHandle*> heldDevices() const {
        std::lock_guard lock(m_mutex);
        std::set<const SharedMemControlHandle*> devices;
        for (const Message& m : m_held)
            devices.insert(reinterpret_cast<const SharedMemControlHandle*>(static_cast<std::uintptr_t>(m.lParam)));
        return devices;
    }
    // How many announcements of the device came here, held or handed on.
    int announced(const SharedMemControlHandle* device) const {
        std::lock_guard lock(m_mutex);
        const auto it = m_announced.find(key(device));
        return it == m_announced.end() ? 0 : it->second;
    }
    // Hands the held announcements of the device on to the window, in their order, and holds its
    // announcements no more.
    void release(const SharedMemControlHandle* device) { handOn([device](corvanta::LParam d) { return d == key(device); }); }
    // The same for every device.
    void release() { handOn([](corvanta::LParam) { return true; }); }

    bool post(corvanta::MessageTarget target, unsigned int message, corvanta::WParam wParam,
              corvanta::LParam lParam) override {
        if (message == corvanta::WMU_DEVICE_NEW_DATA && target == m_window) {
            std::lock_guard lock(m_mutex);
            ++m_announced[lParam];
            if (m_holding.count(lParam)) {
                m_held.push_back({target, message, wParam, lParam});
                return true;
            }
        }
        return m_route && m_route->post(target, message, wParam, lParam);
    }
    std::intptr_t send(corvanta::MessageTarget target, unsigned int message, corvanta::WParam wParam,
                       corvanta::LParam lParam) override {
        return m_route ? m_route->send(target, message, wParam, lParam) : 0;
    }

private:
    struct Message {
        corvanta::MessageTarget target;
        unsigned int message;
        corvanta::WParam wParam;
        corvanta::LParam lParam;
    };
    static corvanta::LParam key(const SharedMemControlHandle* device) { return reinterpret_cast<corvanta::LParam>(device); }

    template <class Which> void handOn(Which which) {
        std::vector<Message> handed;
        {
            std::lock_guard lock(m_mutex);
            std::erase_if(m_holding, which);
            std::erase_if(m_held, [&](const Message& m) {
                if (!which(m.lParam))
                    return false;
                handed.push_back(m);
                return true;
            });
        }
        for (const Message& m : handed)
            if (m_route)
                m_route->post(m.target, m.message, m.wParam, m.lParam);
    }

    corvanta::MessageSink* const m_route;
    const corvanta::MessageTarget m_window;
    mutable std::mutex m_mutex;
    std::set<corvanta::LParam> m_holding;
    std::map<corvanta::LParam, int> m_announced;
    std::vector<Message> m_held;
};
