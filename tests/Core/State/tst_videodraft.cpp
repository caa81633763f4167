/*
 * Pins down the rules of the video draft without a service: which values an engine accepts, what a
 * draft costs, when it may be submitted and what is sent. Two ways of writing matter throughout.
 * The plain setters for duration, ratio and resolution store what they get, while setModel(),
 * selectResolution() and prefillEdit() also bring the other values in line. draftWith() uses the
 * plain setters to reach states those rules would not leave standing, and the tests then apply a
 * rule and look at what it mended. Many checks also read through the Qt property system, so that
 * properties and getters can't drift apart.
 */
#include "TestMain.h"

#include "Core/State/VideoDraft.h"

#include <QJsonObject>
#include <QMetaProperty>
#include <QSignalSpy>

#include <memory>
#include <vector>

namespace {

const QByteArray jpegFrame("\xFF\xD8\xFF\xE0 first frame", 17);
// The length is 8 signature bytes plus the 6 of " frame". It is given because these are raw bytes
// and not text. submitBody() relies on the two frames starting differently, as the media type is
// chosen by the leading bytes.
const QByteArray pngFrame("\x89PNG\r\n\x1A\n frame", 14);

// Dereferences the result unchecked, so the id must be one the engine list knows.
NRVideoModel engine(const QString& raw)
{
    return *NRVideoModel::fromRawValue(raw);
}

/// A draft with these values written directly, past the engine rule.
std::unique_ptr<VideoDraft> draftWith(
    const QString& model, qint64 duration, const QString& resolution, const QString& ratio = "16:9")
{
    auto draft = std::make_unique<VideoDraft>();
    draft->setLaunchArguments({});
    // The model has to come first. Setting it runs the engine rule, which would mend the values
    // below: a 4:3 written before it would end as 16:9, and the rows that need a bad starting
    // value would test nothing.
    draft->setModel(model);
    draft->setDuration(duration);
    draft->setResolution(resolution);
    draft->setRatio(ratio);
    return draft;
}

} // namespace

// The video draft: its engine rule, resolution choice, estimate, readiness,
// request body and re-edit.
class VideoDraftTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshDraft()
    {
        VideoDraft draft;
        // An argument list with the program name alone, so that no demo prompt is set.
        draft.setLaunchArguments({ "app" });
        QCOMPARE(draft.prompt(), QString());
        QCOMPARE(draft.mode(), QStringLiteral("text2video"));
        QCOMPARE(draft.model(), QStringLiteral("seedance-2.5"));
        QCOMPARE(draft.duration(), 5);
        QCOMPARE(draft.ratio(), QStringLiteral("16:9"));
        QCOMPARE(draft.resolution(), QStringLiteral("720p"));
        QVERIFY(!draft.firstFrame());
        QVERIFY(!draft.isSubmitting());
        // 5 s at 45 credits a second.
        QCOMPARE(draft.estimatedCredits(), 225);
        // The empty prompt alone holds it back: text to video needs no frame, and no submit is
        // running.
        QVERIFY(!draft.canSubmit());
        // Bindings read the property and not the getter, so both are checked.
        QCOMPARE(draft.property("canSubmit").toBool(), false);
    }

    void demoPromptArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("none") << QStringList { "app", "-demoMode" } << "";
        QTest::newRow("first occurrence wins") << QStringList { "app", "-demoPrompt", "a", "-demoPrompt", "b" } << "a";
        QTest::newRow("last argument") << QStringList { "app", "-demoMode", "-demoPrompt" } << "";
        QTest::newRow("taken as typed") << QStringList { "app", "-demoPrompt", " 极光下的冰川 " } << " 极光下的冰川 ";
    }
    void demoPromptArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, prompt);
        VideoDraft draft;
        // Something to overwrite: the arguments replace the prompt even when they name none, and
        // the first row expects it to end empty and not as "earlier".
        draft.setPrompt("earlier");
        draft.setLaunchArguments(arguments);
        QCOMPARE(draft.prompt(), prompt);
    }

    // Every field announces a real change only: writing the value it holds
    // notifies nothing, the engine included (though its rule runs).
    void equalWritesNotifyNothing()
    {
        // A combination the engine allows is needed here. Writing the model back runs the engine
        // rule, and a value it had to mend would notify and fail the test.
        auto draft = draftWith("minimax-hailuo-2.3", 6, "1080P", "9:16");
        draft->setPrompt("p");
        draft->setFirstFrame(jpegFrame);
        const QMetaObject* meta = draft->metaObject();
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        // Starts at the draft's own properties and skips those inherited from QObject. All spies
        // are attached before the first write, since writing one property may notify another.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.hasNotifySignal())
                spies.push_back(std::make_unique<QSignalSpy>(draft.get(), property.notifySignal()));
        }
        // Guards the loop above: with no spies collected, the check for silence would pass without
        // having looked at anything.
        QVERIFY(spies.size() >= 10);
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.isWritable())
                QVERIFY(property.write(draft.get(), property.read(draft.get())));
        }
        // A separate QByteArray with the same content, so equality has to go by the bytes.
        draft->setFirstFrame(QByteArray(jpegFrame));
        draft->selectResolution("1080P");
        // The message names the signal that fired, as the spies are otherwise nameless.
        for (const auto& spy : spies)
            QVERIFY2(spy->isEmpty(), spy->signal().constData());

        // A real change notifies its field and what derives from it.
        QSignalSpy estimate(draft.get(), &VideoDraft::estimatedCreditsChanged);
        QSignalSpy ready(draft.get(), &VideoDraft::canSubmitChanged);
        // 768P at 6 s has another price, which is the one change of the estimate; mode and frame
        // don't enter into it. The draft stays ready through the switch to image to video because
        // it still has a frame, so readiness flips once, when the frame is cleared.
        draft->selectResolution("768P");
        draft->setMode("image2video");
        draft->clearFirstFrame();
        QCOMPARE(estimate.count(), 1);
        QCOMPARE(ready.count(), 1);
        QVERIFY(!draft->canSubmit());
        draft->setMode("video2video"); // not a mode
        QCOMPARE(draft->mode(), QStringLiteral("image2video"));
    }

    void engineRule_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("expectResolution");
        QTest::addColumn<qint64>("expectDuration");
        QTest::addColumn<QString>("expectRatio");
        // The resolution is settled first: 720p is unknown to the new engine and becomes its
        // standard 1080P. The 10 s, fine until then, must give way to 6 s because of it. The ratio
        // is valid for both engines and stays.
        QTest::newRow("1080P allows 6 s only") << "seedance-2.5"
                                               << "720p" << 10LL << "9:16"
                                               << "minimax-hailuo-2.3"
                                               << "1080P" << 6LL << "9:16";
        QTest::newRow("5 s is no hailuo length") << "seedance-2.0"
                                                 << "720p" << 5LL << "1:1"
                                                 << "minimax-hailuo-2.3"
                                                 << "1080P" << 6LL << "1:1";
        // The other way round, 768P is replaced by 720p, and the 10 s stay because the new
        // resolution allows them.
        QTest::newRow("10 s kept, standard resolution") << "minimax-hailuo-2.3"
                                                        << "768P" << 10LL << "16:9"
                                                        << "seedance-2.5"
                                                        << "720p" << 10LL << "16:9";
        // Values written directly survive until the engine is assigned, even the same one.
        QTest::newRow("same engine mends a direct 4:3") << "seedance-2.5"
                                                        << "720p" << 5LL << "4:3"
                                                        << "seedance-2.5"
                                                        << "720p" << 5LL << "16:9";
        QTest::newRow("same engine mends 4K and 7 s") << "seedance-2.0"
                                                      << "4K" << 7LL << "16:9"
                                                      << "seedance-2.0"
                                                      << "720p" << 5LL << "16:9";
        // Resolution ids are compared with their case: 1080p belongs to these two engines, 1080P
        // to the other one.
        QTest::newRow("valid values stay") << "seedance-2.0"
                                           << "1080p" << 10LL << "9:16"
                                           << "seedance-2.5"
                                           << "1080p" << 10LL << "9:16";
    }
    void engineRule()
    {
        QFETCH(QString, from);
        QFETCH(QString, resolution);
        QFETCH(qint64, duration);
        QFETCH(QString, ratio);
        QFETCH(QString, to);
        auto draft = draftWith(from, duration, resolution, ratio);
        draft->setFirstFrame(jpegFrame);
        draft->setPrompt("p");
        // The direct writes were held as they are.
        QCOMPARE(draft->resolution(), resolution);
        QCOMPARE(draft->duration(), duration);
        QCOMPARE(draft->ratio(), ratio);

        QSignalSpy modelChanges(draft.get(), &VideoDraft::modelChanged);
        // Written by name, the way a binding does it, so this also shows that the property's
        // setter runs the rule.
        draft->setProperty("model", to);
        QCOMPARE(draft->model(), to);
        // With the same engine the rule still mends the other values, yet the model itself has not
        // changed and must not be announced.
        QCOMPARE(modelChanges.count(), from == to ? 0 : 1);
        QTEST(draft->resolution(), "expectResolution");
        QTEST(draft->duration(), "expectDuration");
        QTEST(draft->ratio(), "expectRatio");
        // Prompt, mode and frame are never touched.
        QCOMPARE(draft->prompt(), QStringLiteral("p"));
        QCOMPARE(draft->firstFrame(), jpegFrame);
        QCOMPARE(draft->mode(), QStringLiteral("text2video"));
    }

    // The id is the beginning of two known ones, so a match by prefix would show. The draft holds
    // three values the rule would mend, which is how one can tell that it did not run.
    void unknownEngineIdIsIgnored()
    {
        auto draft = draftWith("seedance-2.5", 7, "4K", "4:3");
        draft->setModel("seedance-2");
        QCOMPARE(draft->model(), QStringLiteral("seedance-2.5"));
        QCOMPARE(draft->ratio(), QStringLiteral("4:3")); // the rule did not run
    }

    void selectResolution_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<qint64>("expectDuration");
        QTest::newRow("1080P at 10 s goes to 6 s") << "minimax-hailuo-2.3" << 10LL << "1080P" << 6LL;
        QTest::newRow("1080P at 6 s changes nothing else") << "minimax-hailuo-2.3" << 6LL << "1080P" << 6LL;
        QTest::newRow("768P keeps 10 s") << "minimax-hailuo-2.3" << 10LL << "768P" << 10LL;
        QTest::newRow("seedance 1080p keeps 10 s") << "seedance-2.5" << 10LL << "1080p" << 10LL;
        // The resolution is stored even though the engine has no such id. No length is allowed
        // together with it, so the 10 s fall back to 5 s.
        QTest::newRow("an id the engine lacks, unchecked") << "seedance-2.5" << 10LL << "1080P" << 5LL;
    }
    void selectResolution()
    {
        QFETCH(QString, model);
        QFETCH(qint64, duration);
        QFETCH(QString, resolution);
        // Starts at a resolution that allows the row's duration, so a change of length can only
        // come from the call under test.
        auto draft = draftWith(model, duration, model.startsWith("seedance") ? "720p" : "768P");
        QSignalSpy durationChanges(draft.get(), &VideoDraft::durationChanged);
        draft->selectResolution(resolution);
        QCOMPARE(draft->resolution(), resolution);
        QTEST(draft->duration(), "expectDuration");
        // The duration is announced once if it had to move, and not at all if it was kept.
        QCOMPARE(durationChanges.count(), draft->duration() == duration ? 0 : 1);
    }

    void estimatedCredits_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("credits");
        QTest::newRow("seedance-2.5 720p 5 s") << "seedance-2.5"
                                               << "720p" << 5LL << 225LL;
        QTest::newRow("hailuo 1080P 6 s") << "minimax-hailuo-2.3"
                                          << "1080P" << 6LL << 150LL;
        // 10 s at 90 credits a second, twice the rate of 720p in the first row.
        QTest::newRow("seedance-2.0 1080p 10 s") << "seedance-2.0"
                                                 << "1080p" << 10LL << 900LL;
        QTest::newRow("an unlisted id takes the standard rate") << "seedance-2.5"
                                                                << "4K" << 10LL << 450LL;
        // Only a direct write reaches such a length; the product saturates.
        QTest::newRow("saturates") << "seedance-2.5"
                                   << "1080p" << std::numeric_limits<qint64>::max() / 2
                                   << std::numeric_limits<qint64>::max();
    }
    void estimatedCredits()
    {
        QFETCH(QString, model);
        QFETCH(QString, resolution);
        QFETCH(qint64, duration);
        auto draft = draftWith(model, duration, resolution);
        QTEST(draft->estimatedCredits(), "credits");
        // Read as a 64-bit number, since the saturated value would not fit into an int.
        QTEST(draft->property("estimatedCredits").toLongLong(), "credits");
    }

    void canSubmit_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<bool>("submitting");
        QTest::addColumn<bool>("ready");
        // The blanks include a full-width space, as typed with Chinese input, which must count as
        // blank too. The frame is there to show that it can't make up for a missing prompt.
        QTest::newRow("spaces and line breaks only") << " \n\t　\r\n"
                                                     << "text2video" << true << false << false;
        QTest::newRow("image to video without a frame") << "海浪"
                                                        << "image2video" << false << false << false;
        QTest::newRow("image to video with a frame") << "海浪"
                                                     << "image2video" << true << false << true;
        QTest::newRow("text to video without a frame") << "海浪"
                                                       << "text2video" << false << false << true;
        QTest::newRow("a submit is running") << "海浪"
                                             << "text2video" << false << true << false;
    }
    void canSubmit()
    {
        QFETCH(QString, prompt);
        QFETCH(QString, mode);
        QFETCH(bool, frame);
        QFETCH(bool, submitting);
        VideoDraft draft;
        // Attached while the draft is not yet ready, which the count at the end depends on.
        QSignalSpy changes(&draft, &VideoDraft::canSubmitChanged);
        draft.setPrompt(prompt);
        draft.setMode(mode);
        if (frame)
            draft.setFirstFrame(pngFrame);
        draft.setIsSubmitting(submitting);
        QTEST(draft.canSubmit(), "ready");
        QTEST(draft.property("canSubmit").toBool(), "ready");
        // Whatever the path to it, a notification came with every flip.
        QCOMPARE(changes.count() % 2, draft.canSubmit() ? 1 : 0);
    }

    void submitBody_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("prefix");
        // A frame is sent in text to video as well, where it serves as a reference, so the mode
        // does not decide whether the field is there.
        QTest::newRow("text to video with a JPEG frame") << "text2video" << jpegFrame << "data:image/jpeg;base64,";
        QTest::newRow("text to video with a PNG frame") << "text2video" << pngFrame << "data:image/png;base64,";
        QTest::newRow("image to video with a PNG frame") << "image2video" << pngFrame << "data:image/png;base64,";
        // Three of the four signature bytes are no PNG.
        QTest::newRow("partial PNG signature")
            << "image2video" << QByteArray("\x89PNx", 4) << "data:image/jpeg;base64,";
        QTest::newRow("no frame") << "text2video" << QByteArray() << "";
    }
    void submitBody()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, frame);
        QFETCH(QString, prefix);
        auto draft = draftWith("minimax-hailuo-2.3", 6, "1080P", "9:16");
        draft->setPrompt(QStringLiteral("\n  海浪拍打礁石，慢动作  \n"));
        draft->setMode(mode);
        // The null array of the last row means that no frame is set at all, which differs from
        // setting an empty one.
        if (!frame.isNull())
            draft->setFirstFrame(frame);
        const QJsonObject json = Json::encode(draft->makeSubmitBody());
        // Blanks and line breaks are cut at both ends of the body's prompt; the text between them
        // stays.
        QCOMPARE(json.value("prompt").toString(), QStringLiteral("海浪拍打礁石，慢动作"));
        QCOMPARE(json.value("model").toString(), QStringLiteral("minimax-hailuo-2.3"));
        QCOMPARE(json.value("mode").toString(), mode);
        QCOMPARE(json.value("duration").toInteger(), 6);
        // JSON has one number type, which Qt calls double even for whole values. This makes sure
        // the duration is not sent as text.
        QVERIFY(json.value("duration").isDouble());
        QCOMPARE(json.value("ratio").toString(), QStringLiteral("9:16"));
        QCOMPARE(json.value("resolution").toString(), QStringLiteral("1080P"));
        if (prefix.isEmpty()) {
            // Without a frame the field is left out, not sent as null or as empty text. The six
            // fields checked above are then the whole body.
            QVERIFY(!json.contains("firstFrameUrl"));
            QCOMPARE(json.size(), 6);
        } else {
            QCOMPARE(json.value("firstFrameUrl").toString(), prefix + QString::fromLatin1(frame.toBase64()));
        }
        // The draft keeps the prompt as typed.
        QCOMPARE(draft->prompt(), QStringLiteral("\n  海浪拍打礁石，慢动作  \n"));
    }

    void prefillEdit_data()
    {
        QTest::addColumn<QVariant>("modelRaw");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QVariant>("ratio");
        QTest::addColumn<QVariant>("resolution");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("expectModel");
        QTest::addColumn<qint64>("expectDuration");
        QTest::addColumn<QString>("expectRatio");
        QTest::addColumn<QString>("expectResolution");
        const QVariant none;
        // The draft starts at seedance-2.0, 10 s, 9:16, 1080p, image to video, with a frame.
        QTest::newRow("unknown engine kept, values taken")
            << QVariant("seedance-9") << 5LL << QVariant("1:1") << QVariant("480p") << QByteArray() << "seedance-2.0"
            << 5LL << "1:1"
            << "480p";
        QTest::newRow("7 s kept out") << none << 7LL << none << none << QByteArray() << "seedance-2.0" << 10LL << "9:16"
                                      << "1080p";
        // Values are judged one by one: the refused 4:3 leaves the draft's 9:16 in place, while
        // the 5 s beside it are taken.
        QTest::newRow("4:3 kept out") << none << 5LL << QVariant("4:3") << none << QByteArray() << "seedance-2.0" << 5LL
                                      << "9:16"
                                      << "1080p";
        QTest::newRow("another engine's resolution kept out")
            << none << 10LL << none << QVariant("768P") << QByteArray() << "seedance-2.0" << 10LL << "9:16"
            << "1080p";
        // Each value is valid for the new engine by itself, but 1080P and 10 s don't go together.
        // The resolution is kept and the length gives way.
        QTest::newRow("hailuo 1080P at 10 s ends at 6 s")
            << QVariant("minimax-hailuo-2.3") << 10LL << QVariant("16:9") << QVariant("1080P") << QByteArray()
            << "minimax-hailuo-2.3" << 6LL << "16:9"
            << "1080P";
        QTest::newRow("a frame stays as a reference") << QVariant("seedance-2.5") << 5LL << none << QVariant("720p")
                                                      << jpegFrame << "seedance-2.5" << 5LL << "9:16"
                                                      << "720p";
    }
    void prefillEdit()
    {
        QFETCH(QVariant, modelRaw);
        QFETCH(qint64, duration);
        QFETCH(QVariant, ratio);
        QFETCH(QVariant, resolution);
        QFETCH(QByteArray, frame);
        // Starts with values that differ from the defaults of a fresh draft, so that a value kept
        // can be told from one that was reset.
        auto draft = draftWith("seedance-2.0", 10, "1080p", "9:16");
        draft->setMode("image2video");
        draft->setFirstFrame(pngFrame);
        draft->setIsSubmitting(true);
        // An invalid QVariant stands for a value the earlier job did not have.
        const auto optionalText
            = [](const QVariant& v) { return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt; };
        draft->prefillEdit(QStringLiteral("  再来一次 "), optionalText(modelRaw), duration, optionalText(ratio),
            optionalText(resolution), frame.isNull() ? std::nullopt : std::optional<QByteArray>(frame));
        QCOMPARE(draft->prompt(), QStringLiteral("  再来一次 "));
        QTEST(draft->model(), "expectModel");
        QTEST(draft->duration(), "expectDuration");
        QTEST(draft->ratio(), "expectRatio");
        QTEST(draft->resolution(), "expectResolution");
        // A re-edit without a frame removes the one the draft held; it does not keep it.
        QCOMPARE(draft->firstFrame(), frame.isNull() ? std::nullopt : std::optional<QByteArray>(frame));
        // Back to text to video even when a frame comes along, although the draft was in image to
        // video before.
        QCOMPARE(draft->mode(), QStringLiteral("text2video"));
        QVERIFY(draft->isSubmitting()); // not the re-edit's business
        // Whatever was taken or refused, the length and resolution left in the draft must be
        // allowed together. The lookup is sound because an unknown engine id never gets into the
        // draft.
        QVERIFY(engine(draft->model()).isComboAllowed(draft->resolution(), draft->duration()));
    }
};

SORVEX_TEST_MAIN(VideoDraftTest)
#include "tst_videodraft.moc"
