/*
 * Tests the controller of the profile editing page against a scripted HTTP service, from typed
 * input through the request sent to the toast, labels and session reload that follow. Before each
 * test a session is loaded into an AppState and a page is built on it; afterwards the page goes
 * first, then the state, then the fixture. An action is started in two ways: the run methods give
 * a task that is awaited to its end, while plain ones such as save() return at once, so the
 * running state can be observed. Cooldown and toast times are stepped on the fixture's clock.
 */
#include "TestMain.h"

#include "Await.h"
#include "ScriptedFilePanels.h"
#include "ServiceFixture.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Features/Profile/EditProfileController.h"
#include "Shared/NotificationCenter.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

// Test data columns are stored as QVariant, so FakeReply has to be known to the meta-type system
// before changePassword and rateLimited can carry one per row.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// The session reply that signIn() loads. Tests compare against these values, so the default
// nickname, the e-mail and the phone number must stay in step with appearFillsNicknameAndEmail.
QJsonObject meData(const QString& nickname = QStringLiteral("小明"))
{
    return QJsonObject { { "user",
                             QJsonObject { { "id", "u1" }, { "nickname", nickname }, { "email", "old@example.com" },
                                 { "phone", "13800000000" } } },
        { "credits", QJsonObject { { "balance", 1 }, { "frozen", 0 } } } };
}

// The bytes of the multipart part named `name`.
QByteArray partBody(const QByteArray& body, const QByteArray& contentType, const QByteArray& name, QByteArray* head)
{
    // The 9 added below is the length of "boundary=". Everything after it is taken as the
    // boundary, so it has to be the last parameter of the content type.
    const qsizetype at = contentType.indexOf("boundary=");
    if (at < 0)
        return {};
    QByteArray boundary = contentType.mid(at + 9);
    // A boundary may be quoted in the header but is bare in the body. For "abc" in quotes, 5 bytes
    // long, mid(1, 3) leaves abc.
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    qsizetype from = 0;
    // Stepping past each delimiter before the next search is what moves the loop on; without it a
    // skipped part would be found again forever.
    while ((from = body.indexOf(delimiter, from)) >= 0) {
        from += delimiter.size();
        // A blank line ends a part's headers. The closing delimiter has none after it, so a body
        // without the wanted part ends here with an empty result and an untouched head.
        const qsizetype headEnd = body.indexOf("\r\n\r\n", from);
        if (headEnd < 0)
            return {};
        const QByteArray headers = body.mid(from, headEnd - from);
        if (!headers.contains("name=\"" + name + "\""))
            continue;
        // The line break before the next delimiter belongs to the delimiter, not to the data.
        // Searching for both together keeps two stray bytes off the end of the picture.
        const qsizetype end = body.indexOf("\r\n" + delimiter, headEnd + 4);
        *head = headers;
        // The 4 bytes skipped are the blank line itself: with headEnd at 100 and end at 350 the
        // part is the 246 bytes from 104 on.
        return body.mid(headEnd + 4, end - headEnd - 4);
    }
    return {};
}

} // namespace

class EditProfileTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // Bound to a member of fixture, so fixture has to stay declared above it.
    FakeService& service = fixture.service;
    // Declared before profile because the page keeps working on a raw pointer to it; members are
    // destroyed in reverse order, so the state outlives the page.
    std::unique_ptr<AppState> state;
    std::unique_ptr<EditProfileController> profile;

    // Loads the session once and then wipes the service's records. A test that expects one GET of
    // /api/auth/me therefore counts only the reload its own action caused. The route is set again
    // after the reset so that this reload finds an answer.
    void signIn()
    {
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        awaitTask(state->refreshMe());
        service.reset();
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
    }

private Q_SLOTS:
    // The order matters: the service must be up before signIn() asks it, and the user must be
    // loaded before appear() copies the nickname and e-mail into the fields.
    void init()
    {
        fixture.begin();
        // The toast centre is shared by the whole process, so a text left from the previous test
        // or row could satisfy a wait in this one.
        ToastCenter::shared().dismiss();
        state = std::make_unique<AppState>();
        signIn();
        profile = std::make_unique<EditProfileController>();
        profile->setAppState(state.get());
        // The cooldown label ticks only while the page is shown, so the phone tests depend on
        // this.
        profile->setShown(true);
        profile->appear();
    }
    void cleanup()
    {
        // The page holds a plain pointer to the state and must be gone before it.
        profile.reset();
        state.reset();
        fixture.end();
    }

    // A second appear() throws away the unsaved edit and takes the nickname from the session
    // again.
    void appearFillsNicknameAndEmail()
    {
        profile->nickname()->setText("改过");
        profile->appear();
        QCOMPARE(profile->nickname()->text(), QStringLiteral("小明"));
        QCOMPARE(profile->email()->address(), QStringLiteral("old@example.com"));
        QCOMPARE(profile->phone()->number(), QString()); // the new number is never filled in
        QCOMPARE(profile->phone()->current(), QStringLiteral("13800000000"));
    }

    // The limit of 20 applies to the trimmed name and counts characters as a reader sees them, not
    // UTF-16 units.
    void nicknameRule_data()
    {
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<bool>("can");
        QTest::newRow("20 characters") << QString(20, u'名') << true;
        QTest::newRow("21 characters") << QString(21, u'名') << false;
        // Each of these emoji is a thumb plus a skin tone, both surrogate pairs, so 4 UTF-16
        // units. Twenty of them have a size() of 80 and must still pass.
        QTest::newRow("20 emoji with skin tone") << QString::fromUtf8("👍🏽").repeated(20) << true;
        QTest::newRow("21 emoji with skin tone") << QString::fromUtf8("👍🏽").repeated(21) << false;
        // The text is 24 units long with its two leading blanks, trailing blank and line break; it
        // passes because just the 20 letters inside count.
        QTest::newRow("20 inside blanks") << "  " + QString(20, u'a') + " \n" << true;
        // Trims to nothing, which is refused like an empty name.
        QTest::newRow("only blanks") << " \t\n " << false;
        QTest::newRow("one") << "a" << true;
    }
    void nicknameRule()
    {
        QFETCH(QString, nickname);
        profile->nickname()->setText(nickname);
        // QTEST compares with the named column of the current row, which is why "can" is not
        // fetched above.
        QTEST(profile->nickname()->canSave(), "can");
    }

    // The trimmed name is sent, the field keeps its own text, the session reloads.
    void saveNicknameSendsTrimmed()
    {
        service.route("PUT", "/api/profile", FakeReply::ok(QJsonObject { { "id", "u1" } }));
        profile->nickname()->setText("  新名字 ");
        // The task ends after the session reload, so the request count below can be checked
        // without polling.
        awaitTask(profile->nickname()->runSave());
        const QList<RecordedRequest> puts = service.requestsTo("PUT", "/api/profile");
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.first().jsonBody(), (QJsonObject { { "nickname", "新名字" } }));
        QCOMPARE(profile->nickname()->text(), QStringLiteral("  新名字 "));
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("昵称已更新"));
        // The reload brings the new name into the session; signIn()'s own request was wiped and is
        // not part of this count.
        QCOMPARE(service.count("GET", "/api/auth/me"), 1);
        // The label is back at its resting text once the save is over.
        QCOMPARE(profile->nickname()->saveLabel(), QStringLiteral("保存昵称"));
    }

    // Two separate answers per row: whether the mismatch hint shows, and whether the change may be
    // sent. The hint is about the two new entries alone; sending needs the old password as well.
    void passwordRule_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("mismatch");
        QTest::addColumn<bool>("can");
        QTest::newRow("matching") << "old"
                                  << "n1"
                                  << "n1" << false << true;
        // An empty confirmation blocks the change but shows no mismatch, so the hint stays away
        // until the user has begun to repeat the password.
        QTest::newRow("confirmation empty") << "old"
                                            << "n1"
                                            << "" << false << false;
        QTest::newRow("differing") << "old"
                                   << "n1"
                                   << "n2" << true << false;
        QTest::newRow("no old password") << ""
                                         << "n1"
                                         << "n1" << false << false;
        // Passwords are compared as typed: unlike the nickname they are not trimmed, so "n1 "
        // differs from "n1".
        QTest::newRow("blank matters") << "old"
                                       << "n1"
                                       << "n1 " << true << false;
    }
    void passwordRule()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirm);
        profile->password()->setOldPassword(oldPassword);
        profile->password()->setNewPassword(newPassword);
        profile->password()->setConfirmPassword(confirm);
        QTEST(profile->password()->showsMismatch(), "mismatch");
        QTEST(profile->password()->canChange(), "can");
    }

    // An accepted change empties the three fields; a refused one keeps what was typed and shows
    // the service's own message.
    void changePassword_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("accepted") << FakeReply::okEmpty() << "密码已修改" << true;
        QTest::newRow("refused") << FakeReply::fail(400, "原密码错误") << "原密码错误" << false;
    }
    void changePassword()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, emptied);
        service.route("POST", "/api/auth/change-password", reply);
        profile->password()->setOldPassword("old");
        profile->password()->setNewPassword("new");
        profile->password()->setConfirmPassword("new");
        awaitTask(profile->password()->runChange());
        // The confirmation is checked on the page and is not part of the request.
        QCOMPARE(service.requestsTo("POST", "/api/auth/change-password").first().jsonBody(),
            (QJsonObject { { "oldPassword", "old" }, { "newPassword", "new" } }));
        QTEST(ToastCenter::shared().text(), "toast");
        // The left side is true when all three fields are empty, so for the refused row it is
        // enough that one of them still holds text.
        QCOMPARE(profile->password()->oldPassword().isEmpty() && profile->password()->newPassword().isEmpty()
                && profile->password()->confirmPassword().isEmpty(),
            emptied);
        QCOMPARE(service.count("GET", "/api/auth/me"), 0); // no reload after a password change
    }

    // Whatever a call's outcome, its button comes back: a refused call leaves
    // no flag up.
    void refusedCallsLowerTheirFlag_data()
    {
        // The row names are also the keys by which the test picks its action. Renaming a row means
        // renaming it in both chains below; "change phone" is the fallback of each.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("nickname") << QByteArray("PUT") << "/api/profile";
        QTest::newRow("password") << QByteArray("POST") << "/api/auth/change-password";
        QTest::newRow("e-mail code") << QByteArray("POST") << "/api/profile/send-email-code";
        QTest::newRow("bind e-mail") << QByteArray("POST") << "/api/profile/verify-email";
        QTest::newRow("phone code") << QByteArray("POST") << "/api/auth/send-code";
        QTest::newRow("change phone") << QByteArray("POST") << "/api/profile/change-phone";
    }
    void refusedCallsLowerTheirFlag()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        service.route(method, path, FakeReply::fail(400, "不行"));
        // All sections are filled with valid input for each row, so the button under test starts
        // enabled and can be disabled only by its own running call.
        profile->nickname()->setText("新名字");
        profile->password()->setOldPassword("old");
        profile->password()->setNewPassword("new");
        profile->password()->setConfirmPassword("new");
        profile->email()->setAddress("a@b.c");
        profile->email()->setCode("123456");
        profile->phone()->setNumber("13912345678");
        profile->phone()->setCode("123456");
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        const auto can = [&] {
            if (row == "nickname")
                return profile->nickname()->canSave();
            if (row == "password")
                return profile->password()->canChange();
            if (row == "e-mail code")
                return profile->email()->canSendCode();
            if (row == "bind e-mail")
                return profile->email()->canBind();
            // The phone code button has a second lock, the cooldown. Asking for both shows that a
            // refused send starts no countdown.
            if (row == "phone code")
                return profile->phone()->canSendCode() && !profile->phone()->sendMuted();
            return profile->phone()->canChange();
        };
        // Without this starting point the "busy" check below would also pass for a button that had
        // never been enabled.
        QVERIFY(can());
        // The plain methods are used here, not the run ones, since awaiting the task would leave
        // no moment in which the call is still under way.
        if (row == "nickname")
            profile->nickname()->save();
        else if (row == "password")
            profile->password()->change();
        else if (row == "e-mail code")
            profile->email()->sendCode();
        else if (row == "bind e-mail")
            profile->email()->bind();
        else if (row == "phone code")
            profile->phone()->sendCode();
        else
            profile->phone()->change();
        // No event loop runs between the call and this line, so the flag has to be raised before
        // the method returns.
        QVERIFY(!can()); // busy while it runs
        // The refusal's text reaches the user unchanged. Polling runs the event loop that delivers
        // the reply.
        QTRY_COMPARE(ToastCenter::shared().text(), QStringLiteral("不行"));
        QVERIFY(fixture.sync());
        QVERIFY(can());
        QCOMPARE(service.count(method, path), 1);
    }

    // The rules are loose on purpose of form only: an address needs an at sign and a dot, a phone
    // number 11 digits starting with 1, a code six characters. Each failing row misses by one
    // step, such as 10 or 12 digits.
    void codeRules_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("canSendEmail");
        QTest::addColumn<bool>("canSendPhone");
        QTest::addColumn<bool>("codeComplete");
        QTest::newRow("all good") << "a@b.c"
                                  << "13912345678"
                                  << "123456" << true << true << true;
        QTest::newRow("no dot, 10 digits, 5") << "a@b"
                                              << "1391234567"
                                              << "12345" << false << false << false;
        QTest::newRow("no at, 12 digits, 7") << "a.b"
                                             << "139123456789"
                                             << "1234567" << false << false << false;
        // "@." is enough for an address, and six letters are enough for a code, since its length
        // is what counts.
        QTest::newRow("not starting with 1") << "@."
                                             << "23912345678"
                                             << "abcdef" << true << false << true;
    }
    void codeRules()
    {
        QFETCH(QString, email);
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(bool, codeComplete);
        profile->email()->setAddress(email);
        profile->phone()->setNumber(phone);
        profile->email()->setCode(code);
        profile->phone()->setCode(code);
        QTEST(profile->email()->canSendCode(), "canSendEmail");
        QTEST(profile->phone()->canSendCode(), "canSendPhone");
        QCOMPARE(profile->email()->canBind(), codeComplete);
        // Changing the phone hangs on the code here and not on the number's form: the last row's
        // number cannot be sent a code, yet its complete code enables the change.
        QCOMPARE(profile->phone()->canChange(), codeComplete);
    }

    // A sent code turns the button into "重发" and shows the code row; a dev
    // code is toasted for 6 s; a bind hides the row again.
    void emailCodeAndBind()
    {
        // The reply carries a devCode, and its toast shows that code in place of the plain "sent"
        // text seen in phoneCooldownCountsDown.
        service.route("POST", "/api/profile/send-email-code",
            FakeReply::ok(QJsonObject { { "sent", true }, { "devCode", "246810" } }));
        service.route("POST", "/api/profile/verify-email", FakeReply::okEmpty());
        // The blanks round the address are cut in both requests, the one for the code and the one
        // that binds.
        profile->email()->setAddress(" \tnew@example.com \t");
        QCOMPARE(profile->email()->sendLabel(), QStringLiteral("发验证码"));
        awaitTask(profile->email()->runSendCode());
        QCOMPARE(service.requestsTo("POST", "/api/profile/send-email-code").first().jsonBody(),
            (QJsonObject { { "email", "new@example.com" } }));
        QVERIFY(profile->email()->codeSent());
        QCOMPARE(profile->email()->sendLabel(), QStringLiteral("重发"));
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("您的验证码：246810"));
        // 5999 ms and then 1 ms pin the toast's end to exactly 6000 ms on the fixture's clock.
        fixture.clock().advance(5999);
        QVERIFY(ToastCenter::shared().active());
        fixture.clock().advance(1);
        QVERIFY(!ToastCenter::shared().active());

        profile->email()->setCode("246810");
        awaitTask(profile->email()->runBind());
        QCOMPARE(service.requestsTo("POST", "/api/profile/verify-email").first().jsonBody(),
            (QJsonObject { { "email", "new@example.com" }, { "code", "246810" } }));
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("邮箱已绑定"));
        QVERIFY(!profile->email()->codeSent());
        QCOMPARE(profile->email()->code(), QString());
        // One reload for the two calls together, after the send and the bind.
        QCOMPARE(service.count("GET", "/api/auth/me"), 1);
    }

    // After a sent code the label counts down on the clock, once a second while shown.
    void phoneCooldownCountsDown()
    {
        // An empty success reply names no waiting time, so the page falls back on its own 60
        // seconds.
        service.route("POST", "/api/auth/send-code", FakeReply::okEmpty());
        profile->phone()->setNumber("13912345678");
        awaitTask(profile->phone()->runSendCode());
        QCOMPARE(service.requestsTo("POST", "/api/auth/send-code").first().jsonBody(),
            (QJsonObject { { "phone", "13912345678" }, { "purpose", "bind" } }));
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("验证码已发送"));
        QVERIFY(profile->phone()->codeSent());
        QCOMPARE(profile->phone()->sendLabel(), QStringLiteral("60s 后重发"));
        QVERIFY(profile->phone()->sendMuted());
        // The number is still valid; the cooldown alone disables the button.
        QVERIFY(!profile->phone()->canSendCode());
        fixture.clock().advance(1000);
        QCOMPARE(profile->phone()->sendLabel(), QStringLiteral("59s 后重发"));
        // The 59 steps add to the one above and make 60 seconds. Stepping by the second lets each
        // tick come in its turn.
        for (int i = 0; i < 59; ++i)
            fixture.clock().advance(1000);
        // The label ends at "重发" and not at the first wording, because a code has been sent from
        // this page.
        QCOMPARE(profile->phone()->sendLabel(), QStringLiteral("重发"));
        QVERIFY(!profile->phone()->sendMuted());
        QVERIFY(profile->phone()->canSendCode());
    }

    // The cooldown lives in the application state: a new page shows the
    // seconds left at once, without the old page's code row.
    void cooldownSurvivesLeavingThePage()
    {
        service.route("POST", "/api/auth/send-code", FakeReply::okEmpty());
        profile->phone()->setNumber("13912345678");
        awaitTask(profile->phone()->runSendCode());
        // Destroys the page but not the state, so whatever the next page knows of the cooldown
        // comes from the state.
        profile.reset();
        fixture.clock().advance(10000);
        profile = std::make_unique<EditProfileController>();
        profile->setAppState(state.get());
        profile->setShown(true);
        profile->appear();
        // 60 seconds less the 10 that passed while there was no page.
        QCOMPARE(profile->phone()->sendLabel(), QStringLiteral("50s 后重发"));
        QVERIFY(!profile->phone()->codeSent());
        profile->setShown(false);
        fixture.clock().advance(5000);
        QCOMPARE(profile->phone()->remaining(), 50); // hidden: no ticking
        profile->setShown(true);
        // Showing the page works the time out anew from the clock: 60 - 10 - 5 = 45, although no
        // tick ran during the last 5 seconds.
        QCOMPARE(profile->phone()->remaining(), 45);
    }

    // A 429 with a positive waiting time means that a code is already on its way: the countdown
    // starts from the service's number, the code row opens and the toast is no error. Without a
    // time, or with 0, it is an ordinary failure with the service's text.
    void rateLimited_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("toastIsError");
        QTest::addColumn<bool>("codeRow");
        QTest::newRow("429 with 42 s") << FakeReply::json(
            429, R"({"ok":false,"error":"请求过于频繁","data":{"retryAfterSec":42}})")
                                       << "42s 后重发"
                                       << "验证码已发送，请稍后再重发" << false << true;
        QTest::newRow("429 without retry time") << FakeReply::fail(429, "请求过于频繁") << "发验证码"
                                                << "请求过于频繁" << true << false;
        QTest::newRow("429 with 0 s") << FakeReply::json(
            429, R"({"ok":false,"error":"请求过于频繁","data":{"retryAfterSec":0}})")
                                      << "发验证码"
                                      << "请求过于频繁" << true << false;
    }
    void rateLimited()
    {
        QFETCH(FakeReply, reply);
        service.route("POST", "/api/auth/send-code", reply);
        profile->phone()->setNumber("13912345678");
        awaitTask(profile->phone()->runSendCode());
        QTEST(profile->phone()->sendLabel(), "label");
        QTEST(ToastCenter::shared().text(), "toast");
        QTEST(ToastCenter::shared().isError(), "toastIsError");
        QTEST(profile->phone()->codeSent(), "codeRow");
    }

    // A 4000 × 3000 picture goes as a JPEG of at most 512 px, in the part
    // "file" named "avatar.jpg" of type image/jpeg.
    void avatarUpload()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.png");
        QImage big(4000, 3000, QImage::Format_RGB32);
        // A new QImage has uninitialised pixels, so it is filled to make the picture the same in
        // each run.
        big.fill(QColor(30, 140, 90));
        QVERIFY(big.save(path, "PNG"));
        service.route("POST", "/api/profile/avatar", FakeReply::ok(QJsonObject { { "avatarUrl", "/a.jpg" } }));
        // Takes the path directly, so no file panel is involved.
        awaitTask(profile->avatar()->uploadPicked(path));
        const QList<RecordedRequest> uploads = service.requestsTo("POST", "/api/profile/avatar");
        QCOMPARE(uploads.size(), 1);
        QByteArray head;
        const QByteArray jpeg = partBody(uploads.first().body, uploads.first().header("content-type"), "file", &head);
        QVERIFY2(head.contains("filename=\"avatar.jpg\""), head.constData());
        // Header names are case-insensitive, so the part's head is lowered before the comparison.
        QVERIFY2(head.toLower().contains("content-type: image/jpeg"), head.constData());
        QBuffer buffer;
        buffer.setData(jpeg);
        // The reader opens the buffer itself and, having no file name to go by, tells the format
        // from the bytes.
        QImageReader reader(&buffer);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        // The long side is cut to 512 and the other keeps the ratio: 3000 × 512 / 4000 = 384.
        QCOMPARE(reader.size(), QSize(512, 384));
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("头像已更新"));
        QCOMPARE(service.count("GET", "/api/auth/me"), 1);
        QVERIFY(!profile->avatar()->uploading());
    }

    // A file that is no picture, and any pick in demo mode, send nothing.
    void avatarRefusals()
    {
        QTemporaryDir dir;
        // The name ends in .png, so the refusal has to come from the contents and not from the
        // extension.
        const QString path = dir.filePath("notes.png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is not a picture");
        // Closing flushes the text to disk before the upload reads the file.
        file.close();
        awaitTask(profile->avatar()->uploadPicked(path));
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("图片读取失败"));
        QVERIFY(ToastCenter::shared().isError());
        QVERIFY(!profile->avatar()->uploading());

        state->enterDemoMode();
        QVERIFY(!profile->avatar()->canPick());
        ScopedFilePanels panels;
        // The panel is given a script that would pick a file, so the missing upload is due to demo
        // mode and not to an empty choice.
        panels.panels.openScript = { QStringList { path } };
        // Run although canPick() is already false: the action guards itself and explains with a
        // plain toast, not an error.
        awaitTask(profile->avatar()->runPick());
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("演示模式不保存修改"));
        QVERIFY(!ToastCenter::shared().isError());
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("POST", "/api/profile/avatar"), 0);
    }

    // Demo mode: no saving control is enabled.
    void demoDisablesSaving()
    {
        profile->nickname()->setText("名字");
        profile->password()->setOldPassword("a");
        profile->password()->setNewPassword("b");
        profile->password()->setConfirmPassword("b");
        profile->email()->setAddress("a@b.c");
        profile->phone()->setNumber("13912345678");
        // Proves that the input is valid first, so that entering demo mode is the one thing that
        // can turn these answers to false.
        QVERIFY(profile->nickname()->canSave() && profile->password()->canChange() && profile->email()->canSendCode()
            && profile->phone()->canSendCode() && profile->avatar()->canPick());
        state->enterDemoMode();
        QVERIFY(!profile->nickname()->canSave());
        QVERIFY(!profile->password()->canChange());
        QVERIFY(!profile->email()->canSendCode());
        QVERIFY(!profile->phone()->canSendCode());
        QVERIFY(!profile->avatar()->canPick());
    }

    // A 401 on the profile path ends the session app-wide; one on the password path does not.
    void sessionExpiry_data()
    {
        // On the password path a 401 says that the old password is wrong, not that the session has
        // ended, so signing the user out there would punish a typing mistake.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("expires");
        QTest::newRow("nickname") << "nickname" << true;
        QTest::newRow("password") << "password" << false;
    }
    void sessionExpiry()
    {
        QFETCH(QString, action);
        // Declared before context, and so destroyed after it, because the observer holds this
        // counter by reference.
        int posts = 0;
        QObject context;
        NotificationCenter::shared().observe(
            NRNotification::sessionExpired, &context, [&](const QVariant&) { ++posts; });
        service.route("PUT", "/api/profile", FakeReply::fail(401, "请先登录"));
        service.route("POST", "/api/auth/change-password", FakeReply::fail(401, "原密码错误"));
        profile->nickname()->setText("名字");
        profile->password()->setOldPassword("a");
        profile->password()->setNewPassword("b");
        profile->password()->setConfirmPassword("b");
        if (action == "nickname")
            awaitTask(profile->nickname()->runSave());
        else
            awaitTask(profile->password()->runChange());
        // Asks whether the notification came, not how often.
        QTEST(posts > 0, "expires");
    }

    // An action outlives its page: the toast and the session reload still
    // come, and nothing of the gone page is touched.
    void actionOutlivesThePage()
    {
        // The reply is held until release() is called, which opens a gap in which the page can be
        // destroyed in mid-request.
        service.route("PUT", "/api/profile", FakeReply::ok(QJsonObject { { "id", "u1" } }).heldBack());
        service.route("GET", "/api/auth/me", FakeReply::ok(meData("新名字")));
        profile->nickname()->setText("新名字");
        profile->nickname()->save();
        // The request must have reached the service before the page goes; otherwise the test would
        // not show a call that is already under way.
        QVERIFY(service.waitForHeld("PUT", "/api/profile"));
        profile.reset();
        QVERIFY(service.release("PUT", "/api/profile"));
        QTRY_COMPARE(ToastCenter::shared().text(), QStringLiteral("昵称已更新"));
        // The reload changes the state, which is still alive, so the new name arrives although no
        // page is left to show it.
        QTRY_COMPARE(state->user()->nickname.value_or(QString()), QStringLiteral("新名字"));
    }
};

// The test class is declared in a .cpp, so the moc output for its Q_OBJECT has to be included
// after it.
SORVEX_TEST_MAIN(EditProfileTest)
#include "tst_editprofile.moc"
