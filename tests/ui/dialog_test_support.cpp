/*
 * Lets a dialog test look at what happened and wait for it. The log helpers all build on one
 * reading of the system log that strips the stamps, so tests compare bare event texts.
 */
#include "dialog_test_support.h"

#include <stdlib.h>

#include <QElapsedTimer>
#include <QPixmap>
#include <algorithm>

#include "core/event_log.h"

namespace mivora::test {

std::vector<std::string> LoggedEvents()
{
    std::vector<std::string> events;
    for (const std::string& line : TLog::SysLines()) {
        // The first "] " ends the stamp: in "[1] Usr:OK" it is found at 2 and the text from 4 on
        // is kept. A line without it is kept whole.
        const size_t end = line.find("] ");
        events.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return events;
}

bool Logged(const std::string& event)
{
    const auto events = LoggedEvents();
    return std::find(events.begin(), events.end(), event) != events.end();
}

std::vector<std::string> LoggedWith(const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& event : LoggedEvents())
        if (event.starts_with(prefix))
            found.push_back(event);
    return found;
}

void SaveScreenshot(QWidget& widget, const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(MIVORA_BIN_DIR).parent_path() / "artifacts";
    // With an error code the call does not throw, so a folder that cannot be made does not end the
    // test.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    widget.grab().save(QString::fromStdString((folder / (name + ".png")).string()));
}

bool SpinUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 20000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

DialogTempDir::DialogTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "mivora-dialogs-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place; when it fails, path_ stays empty.
    if (mkdtemp(pattern.data()))
        path_ = pattern;
}

DialogTempDir::~DialogTempDir()
{
    // A destructor must not throw; for an empty path nothing is removed.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace mivora::test
