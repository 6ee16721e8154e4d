/*
 * Holds the process-wide message sink, main-window target and notice handler under one mutex, plus
 * the pixel size as an atomic. Readers copy what they need under the lock and call out only after
 * releasing it.
 */
#include "ModuleHost.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace corvanta::ModuleHost {
namespace {

std::mutex g_mutex;
MessageSink* g_sink = nullptr;
MessageTarget g_mainWindow;
NoticeHandler g_notice;
// Kept as an atomic rather than under the mutex, so the pixel size can be read without taking the
// lock.
std::atomic<double> g_pixelHimetric{2540.0 / 96.0};

} // namespace

void setMessageSink(MessageSink* sink, MessageTarget mainWindow) {
    std::lock_guard lock(g_mutex);
    g_sink = sink;
    g_mainWindow = mainWindow;
}

MessageSink* messageSink() {
    std::lock_guard lock(g_mutex);
    return g_sink;
}

MessageTarget mainWindow() {
    std::lock_guard lock(g_mutex);
    return g_mainWindow;
}

bool postToMainWindow(unsigned int message, WParam wParam, LParam lParam) {
    MessageSink* sink = nullptr;
    MessageTarget target;
    {
        std::lock_guard lock(g_mutex);
        sink = g_sink;
        target = g_mainWindow;
    }
    return sink && target && sink->post(target, message, wParam, lParam);
}

bool postTo(MessageTarget target, unsigned int message, WParam wParam, LParam lParam) {
    MessageSink* sink = messageSink();
    return sink && target && sink->post(target, message, wParam, lParam);
}

void setNoticeHandler(NoticeHandler handler) {
    std::lock_guard lock(g_mutex);
    g_notice = std::move(handler);
}

bool tellUser(const std::string& text) {
    NoticeHandler handler;
    {
        std::lock_guard lock(g_mutex);
        handler = g_notice;
    }
    if (!handler || text.empty())
        return false;
    handler(text);
    return true;
}

void setDesktopPixelHimetric(double himetric) {
    // NaN, infinities, zero and negative values keep the previous width.
    if (std::isfinite(himetric) && himetric > 0.0)
        g_pixelHimetric.store(himetric);
}

double desktopPixelHimetric() {
    return g_pixelHimetric.load();
}

} // namespace corvanta::ModuleHost
