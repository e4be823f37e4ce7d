/*
 * Runs the update check against a small HTTP server on the loopback address and judges it by the
 * messages shown, the log and RGlob.WebVerze. The server lives on the test's own thread, so it can
 * answer only while that thread runs its event loop. Check sets the address, starts the request,
 * answers a message if one appears and waits for the "End" line in the log. That line also serves
 * as the finish signal, so the log has to be emptied before Check is called again in the same
 * test.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

#include "config/extra_settings.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_texts.h"
#include "dialog_test_support.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/station_dialogs.h"

namespace mivora {
namespace {

using test::Logged;
using test::SpinUntil;

// A loopback HTTP server that answers every GET with one status and body, or (silent)
// takes the connection and never answers.
class VersionServer : public QTcpServer {
public:
    VersionServer(int status, QByteArray body, bool silent = false)
        : status_(status), body_(std::move(body)), silent_(silent)
    {
        // No port is given, so the system picks a free one and Url() reads it back.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is drained.
            while (QTcpSocket* socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
        });
    }
    // The port is known only while the server listens, so a test that needs a dead address must
    // take it before the server goes.
    QString Url() const { return QString("http://127.0.0.1:%1/verze.txt").arg(serverPort()); }

private:
    void Answer(QTcpSocket* socket)
    {
        request_ += socket->readAll();
        // A request may arrive in pieces; the blank line that ends the headers shows it is
        // complete.
        if (silent_ || !request_.contains("\r\n\r\n"))
            return;
        socket->write("HTTP/1.1 " + QByteArray::number(status_) + " X\r\nContent-Type: text/plain\r\nContent-Length: " +
                      QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
        // Closes after the pending bytes have been written, so the answer is not cut short.
        socket->disconnectFromHost();
    }

    int status_;
    QByteArray body_;
    bool silent_;
    QByteArray request_;
};

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMachineState();
        RGlob.CheckUpdates = true;
        RGlob.WebVerze = 1.04;
        TLog::Reset();
        ResetMsgPort();
        // The tests look for the Czech message texts.
        InitCzech();
        window_ = std::make_unique<QWidget>();
        window_->show();
        ui::InstallMessagePresenter(window_.get());
    }
    void TearDown() override
    {
        // The window goes first because destroying it ends a check still under way; the globals
        // are put back after that. Does nothing if the test has already destroyed the window.
        window_.reset();
        ResetMsgPort();
        UpdateUrl = kDefaultUpdateUrl;
    }

    // Runs the check against `url`; the messages it shows are answered OK and kept.
    std::vector<std::string> Check(const QString& url)
    {
        UpdateUrl = url.toStdString();
        // Shared with the callback, so the list lives as long as either needs it.
        auto shown = std::make_shared<std::vector<std::string>>();
        auto answer = std::make_shared<std::function<void(ui::TAndMsgDialog&)>>();
        *answer = [shown](ui::TAndMsgDialog& d) {
            shown->push_back(d.State().Text());
            QTest::keyClick(&d, Qt::Key_Return);
        };
        const QPointer<QTimer> waiting = test::WhenModal<ui::TAndMsgDialog>(*answer);
        ui::StartUpdateCheck(window_.get());
        EXPECT_TRUE(SpinUntil([] { return Logged("dbg:Thread.UpdateCheck End"); }));
        // With no message shown, the timer would still be waiting and could answer a dialog of a
        // later test. If it is already gone, the QPointer is null and the delete does nothing.
        delete waiting;
        return *shown;
    }

    std::unique_ptr<QWidget> window_;
};

TEST_F(UpdateCheck, ANewerVersionOnTheServerIsAnnounced)
{
    VersionServer server(200, "1.05\n");
    const auto shown = Check(server.Url());
    ASSERT_EQ(shown.size(), 1u);
    // Versions are printed with three decimals, so 1.05 reads 1.050; the line break after the
    // number in the reply does no harm.
    EXPECT_NE(shown[0].find("Instalovaná verze:   1.040\r\nVerze aktualizace:   1.050"), std::string::npos);
    EXPECT_TRUE(Logged("Sys:Check for updates, AktVer:   1.040 UpdtVer:   1.050"));
    EXPECT_TRUE(Logged("dbg:Thread.Ref create"));
    EXPECT_TRUE(Logged("dbg:Thread.UpdateCheck Start"));
    EXPECT_DOUBLE_EQ(RGlob.WebVerze, 1.05);
}

TEST_F(UpdateCheck, TheSameVersionShowsNothingAndACommaCounts)
{
    VersionServer same(200, "1.04");
    // An equal version is not newer: no message, and no failure logged either.
    EXPECT_TRUE(Check(same.Url()).empty());
    EXPECT_FALSE(Logged("Err:Check update FAILED, no connection"));

    // Without this the "End" line of the first check would let the second Check return at once.
    TLog::Reset();
    VersionServer comma(200, "1,1");
    // "1,1" is read as 1.1, which is above 1.04 and so is announced.
    EXPECT_EQ(Check(comma.Url()).size(), 1u);
    EXPECT_DOUBLE_EQ(RGlob.WebVerze, 1.1);
}

TEST_F(UpdateCheck, NoServerOrAnHttpErrorEndsInTheFailureMessage)
{
    QString closedPort;
    {
        // Lives just long enough to be given a port; after the block nothing listens there.
        VersionServer gone(200, "");
        closedPort = gone.Url();
    }
    // A 404 carries a body too, which must not be taken for a version.
    VersionServer missing(404, "nenalezeno");
    for (const QString& url : {closedPort, missing.Url()}) {
        TLog::Reset();
        const auto shown = Check(url);
        ASSERT_EQ(shown.size(), 1u) << url.toStdString();
        // A prefix test: the search may match at position 0 only.
        EXPECT_EQ(shown[0].rfind("Není možné zkontrolovat aktualizace.", 0), 0u);
        EXPECT_TRUE(Logged("Err:Check update FAILED, no connection"));
    }
}

TEST_F(UpdateCheck, ASilentServerNeverHoldsTheWindowAndIsDroppedWithIt)
{
    VersionServer silent(200, "", true);
    UpdateUrl = silent.Url().toStdString();
    QElapsedTimer clock;
    clock.start();
    // Started directly, because Check would wait for an "End" that does not come while the server
    // is silent.
    ui::StartUpdateCheck(window_.get());
    // The window thread is free at once: its event loop runs while the request hangs.
    EXPECT_TRUE(SpinUntil([] { return Logged("dbg:Thread.UpdateCheck Start"); }));
    QTest::qWait(50);
    EXPECT_FALSE(Logged("dbg:Thread.UpdateCheck End"));
    window_.reset();
    // Checked without running the event loop again: the check has ended by the time the window's
    // destruction returns, and dropping it does not count as a failure.
    EXPECT_TRUE(Logged("dbg:Thread.UpdateCheck End"));
    EXPECT_FALSE(Logged("Err:Check update FAILED, no connection"));
}

TEST_F(UpdateCheck, SwitchedOffNothingStarts)
{
    RGlob.CheckUpdates = false;
    TLog::Reset();
    ui::StartUpdateCheck(window_.get());
    // Gives a check started by mistake time to write to the log, which must stay empty.
    QTest::qWait(20);
    EXPECT_EQ(TLog::SysLines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace mivora
