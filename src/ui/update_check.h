#pragma once
// The update check of the first showing: one GET of the version-information address on a
// thread of its own, so a missing network never delays the window; the answer is judged
// on the window thread (EvaluateUpdateAnswer) while the thread waits.
#include <QString>
#include <QThread>
#include <memory>

#include "core/sync_call.h"

namespace mivora::ui {

class UpdateCheckThread : public QThread {
    Q_OBJECT
public:
    // Window thread.
    explicit UpdateCheckThread(const QString& url);
    ~UpdateCheckThread() override;

    // The window is going: the request is dropped, a waiting evaluation is not run, and
    // the thread is waited for.
    void Stop();

protected:
    void run() override;

private:
    const QString url_;
    std::shared_ptr<SyncCallQueue> windowThread_;
};

}  // namespace mivora::ui
