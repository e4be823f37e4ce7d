#pragma once
// Helpers of the dialog tests: act on a modal dialog once it shows, read the event log,
// keep screenshots, and a private temporary folder.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mivora::test {

// Runs `act` on the first modal dialog of type D that shows (from a timer of the event
// loop the dialog runs); the dialog's own exec() then returns when `act` closed it.
// Deleting the returned timer withdraws `act` while no such dialog showed.
template <typename D>
QTimer* WhenModal(std::function<void(D&)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
    return timer;
}

// The events logged since the last TLog::Reset, without their time stamps.
std::vector<std::string> LoggedEvents();
bool Logged(const std::string& event);
// The events that start with `prefix`, in order.
std::vector<std::string> LoggedWith(const std::string& prefix);

// Keeps a picture of the widget as build/artifacts/<name>.png.
void SaveScreenshot(QWidget& widget, const std::string& name);

// Runs the event loop until `done` holds or twenty seconds passed (slow sanitizer builds); true when it holds.
bool SpinUntil(const std::function<bool()>& done);

class DialogTempDir {
public:
    DialogTempDir();
    ~DialogTempDir();
    DialogTempDir(const DialogTempDir&) = delete;
    DialogTempDir& operator=(const DialogTempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace mivora::test
