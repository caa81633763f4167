/*
 * Walks ResetPasswordController through its two steps, mailing a code and then setting the new
 * password, with the fake service answering both. Submitting is possible only after a code was
 * sent, so the submit tests call the sendCode() helper first. Results are read from three places:
 * the controller's properties, the requests the service recorded, and the toast in the shared
 * ToastCenter, which outlives the controller.
 */
#include "Await.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Platform/Preferences.h"
#include "Features/Auth/ResetPasswordController.h"

#include <QJsonObject>
#include <QQmlExtensionPlugin>
#include <QSignalSpy>
#include <QTemporaryDir>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

// The password-reset sheet's logic against the fake service.
class ResetPasswordTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    FakeService& service = fixture.service;
    std::unique_ptr<AppState> state;
    std::unique_ptr<ResetPasswordController> reset;

    void sendCode()
    {
        service.route("POST", "/api/auth/send-reset-code", FakeReply::ok(QJsonObject { { "sent", true } }));
        reset->setEmail("a@b.c");
        awaitTask(reset->sendCodeTask());
        QVERIFY(reset->codeSent());
    }

private Q_SLOTS:
    void init()
    {
        fixture.begin();
        state = std::make_unique<AppState>();
        reset = std::make_unique<ResetPasswordController>();
        reset->setAppState(state.get());
        // The toast centre is shared by all tests in the program, so a toast left by the previous
        // one is removed here.
        ToastCenter::shared().dismiss();
    }
    void cleanup()
    {
        // The first reset is the member, the second the unique_ptr's own function. The controller
        // is destroyed before the state it points to.
        reset.reset();
        state.reset();
        fixture.end();
    }

    // An address passes if it holds both "@" and "." in whatever order, so ".x@" is valid while
    // "a@b" and "a.b" are not. Spaces around it do no harm, as they are trimmed before sending.
    void emailValidity_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "a@b.c" << true;
        QTest::newRow("dot first") << ".x@" << true;
        QTest::newRow("no dot") << "a@b" << false;
        QTest::newRow("no at") << "a.b" << false;
        QTest::newRow("spaces around") << " a@b.c " << true;
    }
    void emailValidity()
    {
        QFETCH(QString, email);
        reset->setEmail(email);
        QTEST(reset->emailValid(), "valid");
        QCOMPARE(reset->canSend(), reset->emailValid());
        QCOMPARE(reset->sendTitle(), QStringLiteral("发验证码"));
    }

    // A non-empty devCode is shown in the toast itself and stays for 6000 ms; a missing or empty
    // one gives the ordinary mail text for 2200 ms.
    void sendCodeTrimsAndToasts_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("lifetimeMs");
        QTest::newRow("mailed") << QJsonObject { { "sent", true } } << "验证码已发送，请查收邮件" << 2200;
        QTest::newRow("empty dev code") << QJsonObject { { "sent", true }, { "devCode", "" } }
                                        << "验证码已发送，请查收邮件" << 2200;
        // "sent" is false here, yet the test still expects codeSent() afterwards: a successful
        // reply is what counts, not this field.
        QTest::newRow("dev code") << QJsonObject { { "sent", false }, { "devCode", "123456" } } << "您的验证码：123456"
                                  << 6000;
    }
    void sendCodeTrimsAndToasts()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, lifetimeMs);
        service.route("POST", "/api/auth/send-reset-code", FakeReply::ok(reply));
        // Space and tab in front, an ideographic space (U+3000) and a plain one behind; all of
        // them must be gone from the request.
        reset->setEmail(" \ta@b.c\u3000 ");
        awaitTask(reset->sendCodeTask());
        QCOMPARE(service.requests().at(0).jsonBody(), (QJsonObject { { "email", "a@b.c" } }));
        QTEST(ToastCenter::shared().text(), "toast");
        QVERIFY(!ToastCenter::shared().isError());
        // Checks both sides of the limit: for 2200 the toast is still active at 2199 ms and gone
        // at 2200.
        fixture.clock().advance(lifetimeMs - 1);
        QVERIFY(ToastCenter::shared().active());
        fixture.clock().advance(1);
        QVERIFY(!ToastCenter::shared().active());
        QVERIFY(reset->codeSent() && !reset->isSending());
        QCOMPARE(reset->sendTitle(), QStringLiteral("重发"));
    }

    void sendCodeFailureKeepsState()
    {
        sendCode();
        // Takes the place of the successful route that sendCode() set for the same path.
        service.route("POST", "/api/auth/send-reset-code", FakeReply::fail(404, "该邮箱未绑定账号"));
        awaitTask(reset->sendCodeTask());
        QCOMPARE(reset->errorText(), QStringLiteral("该邮箱未绑定账号"));
        // codeSent() stays true from the earlier send, so a failed resend does not close the way
        // to submitting.
        QVERIFY(reset->codeSent() && !reset->isSending());
        // A 401 on this path does not end any session.
        QVERIFY(!state->user());
    }

    // The code must be exactly six characters as typed, so "123456 " counts as seven and is
    // refused. The password needs only one character, but both entries must match.
    void canSubmit_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("differ");
        QTest::newRow("ready, one-character password") << "123456"
                                                       << "x"
                                                       << "x" << true << false;
        QTest::newRow("five characters") << "12345"
                                         << "pw"
                                         << "pw" << false << false;
        QTest::newRow("seven characters") << "1234567"
                                          << "pw"
                                          << "pw" << false << false;
        QTest::newRow("trailing space counts") << "123456 "
                                               << "pw"
                                               << "pw" << false << false;
        QTest::newRow("passwords differ") << "123456"
                                          << "pw"
                                          << "pv" << false << true;
        // Two empty passwords do not count as differing, so the sheet is merely not ready and
        // shows no mismatch.
        QTest::newRow("no password") << "123456"
                                     << ""
                                     << "" << false << false;
    }
    void canSubmit()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        reset->setCode(code);
        reset->setNewPassword(password);
        reset->setConfirmPassword(confirm);
        // Even the row with good values is refused here, because the code has not been requested.
        // After sendCode() the same fields decide alone.
        QVERIFY(!reset->canSubmit()); // no code sent yet
        sendCode();
        QTEST(reset->canSubmit(), "enabled");
        QTEST(reset->passwordsDiffer(), "differ");
    }

    void submitSucceeds()
    {
        sendCode();
        service.route("POST", "/api/auth/reset-password", FakeReply::okEmpty());
        reset->setEmail(" a@b.c ");
        // With its leading space this is six characters, which is enough to submit, but the
        // request carries the trimmed "12345". The email is trimmed too, while the password keeps
        // its spaces.
        reset->setCode(" 12345");
        reset->setNewPassword(" new pw ");
        reset->setConfirmPassword(" new pw ");
        QSignalSpy finished(reset.get(), &ResetPasswordController::finished);
        awaitTask(reset->submitTask());
        // Picked by path, because the request for the code was recorded before this one.
        QCOMPARE(service.requestsTo("POST", "/api/auth/reset-password").at(0).jsonBody(),
            (QJsonObject { { "email", "a@b.c" }, { "code", "12345" }, { "password", " new pw " } }));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("密码已重置，请用新密码登录"));
        QVERIFY(!state->user());
        // A reset does not sign in: no user is set and no account data is loaded.
        QCOMPARE(service.count("GET", "/api/auth/me"), 0);
    }

    void submitFailureKeepsFields()
    {
        sendCode();
        service.route("POST", "/api/auth/reset-password", FakeReply::fail(400, "验证码错误"));
        reset->setCode("123456");
        reset->setNewPassword("pw");
        reset->setConfirmPassword("pw");
        QSignalSpy finished(reset.get(), &ResetPasswordController::finished);
        awaitTask(reset->submitTask());
        QCOMPARE(reset->errorText(), QStringLiteral("验证码错误"));
        // finished() is for success only; after a refusal the fields stay filled and submitting is
        // possible again at once.
        QCOMPARE(finished.count(), 0);
        QCOMPARE(reset->code(), QStringLiteral("123456"));
        QVERIFY(reset->canSubmit());
        // Sending again clears the error and keeps what was typed.
        awaitTask(reset->sendCodeTask());
        QVERIFY(!reset->hasError());
        QCOMPARE(reset->newPassword(), QStringLiteral("pw"));
    }

    void closedSheetStillToasts()
    {
        sendCode();
        service.route("POST", "/api/auth/reset-password", FakeReply::okEmpty().heldBack());
        reset->setCode("123456");
        reset->setNewPassword("pw");
        reset->setConfirmPassword("pw");
        auto task = reset->submitTask();
        // The controller is destroyed while its request is unanswered. The task has to finish
        // without it, and since the toast belongs to the shared centre it still appears.
        reset.reset(); // the sheet closed
        QVERIFY(service.waitForHeld("POST", "/api/auth/reset-password"));
        QVERIFY(service.release("POST", "/api/auth/reset-password"));
        awaitTask(std::move(task));
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("密码已重置，请用新密码登录"));
    }
};

SORVEX_TEST_MAIN(ResetPasswordTest)
#include "tst_resetpassword.moc"
