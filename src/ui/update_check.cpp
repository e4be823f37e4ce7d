/*
 * Fetches the version text on a worker thread and hands it to the window thread for evaluation
 * through a queue the worker blocks on. The thread object deletes itself when finished, or is
 * stopped first if the main window is destroyed.
 */
#include "ui/update_check.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QWidget>

#include "config/extra_settings.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/update_answer.h"
#include "ui/station_dialogs.h"

namespace mivora::ui {

namespace {

// A server that accepts but never answers must not keep the thread for ever.
constexpr int kTransferTimeoutMs = 15000;

}  // namespace

UpdateCheckThread::UpdateCheckThread(const QString& url) : url_(url), windowThread_(std::make_shared<SyncCallQueue>())
{
    // The queue stores this callback, so a shared pointer here would make it own itself and never
    // be freed. A call already posted finds nothing once the queue is gone.
    std::weak_ptr<SyncCallQueue> weak = windowThread_;
    windowThread_->SetWakeUp([weak] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                if (const auto queue = weak.lock())
                    queue->RunPending();
            },
            Qt::QueuedConnection);
    });
}

UpdateCheckThread::~UpdateCheckThread()
{
    Stop();
}

// The interruption flag is set first, so run() sees it once its loop or its queued call is
// released. Waiting before these releases could block the window thread on a worker that waits for
// it.
void UpdateCheckThread::Stop()
{
    requestInterruption();
    windowThread_->Close();
    quit();  // also ends the request's event loop, even before it started
    wait();
}

void UpdateCheckThread::run()
{
    TLog::Sys("dbg:Thread.UpdateCheck Start");
    std::string verStr;
    {
        // The reply is declared after its manager and so destroyed before it; both live and die on
        // this thread.
        QNetworkAccessManager client;
        QNetworkRequest request{QUrl(url_)};
        request.setTransferTimeout(kTransferTimeoutMs);
        std::unique_ptr<QNetworkReply> reply(client.get(request));
        QEventLoop loop;
        connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Entering the loop after the reply has finished would leave no signal to end it.
        if (!reply->isFinished())
            loop.exec();
        if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
            verStr = reply->readAll().toStdString();
        else if (!isInterruptionRequested())
            TLog::Sys("Err:Check update FAILED, no connection");
        if (!reply->isFinished())
            reply->abort();
    }
    if (isInterruptionRequested()) {
        TLog::Sys("dbg:Thread.UpdateCheck End");
        return;
    }
    // A failed request still gets here, with an empty text. The capture by reference holds because
    // Call waits.
    windowThread_->Call([&] { EvaluateUpdateAnswer(verStr); });
    TLog::Sys("dbg:Thread.UpdateCheck End");
}

void StartUpdateCheck(QWidget* mainWindow)
{
    if (!RGlob.CheckUpdates)
        return;
    TLog::Sys("dbg:Thread.Ref create");
    // The guarded pointer turns null when the thread object deletes itself, so the window's later
    // destruction does not touch it.
    QPointer<UpdateCheckThread> thread = new UpdateCheckThread(QString::fromStdString(UpdateUrl));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(mainWindow, &QObject::destroyed, [thread] {
        if (thread)
            thread->Stop();
    });
    thread->start();
}

}  // namespace mivora::ui
