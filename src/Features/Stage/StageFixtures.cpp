/*
 * Fills a stage model with made-up jobs and locally drawn pictures, so that the stage can be shown
 * in a few named states. `populate` builds the list through `jobs`, which draws pictures on demand
 * through `picture`, and then selects the job that gives the state its look. All states but
 * "empty" share the same list and differ only in the selection. The selection ids repeat the job
 * ids as plain text, so the two have to change together.
 */
#include "Features/Stage/StageFixtures.h"

#include "Core/Platform/LaunchOptions.h"
#include "Features/Stage/StageModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {
// Sets what all sample jobs share; callers add images, errors or flags, and other fields keep
// their defaults.
Generation job(const QString& id, const QString& status, const QString& prompt, qint64 n)
{
    Generation g;
    g.id = id;
    g.status = status;
    g.model = QStringLiteral("seedream-pro");
    g.prompt = prompt;
    g.size = QStringLiteral("1024x1024");
    g.n = n;
    return g;
}

// A soft abstract picture: a diagonal wash, a glowing disc and a horizon.
QImage drawPicture(int number)
{
    // Each pair holds the background colour, also used for the hills, and the accent of the disc
    // and its glow.
    static const QColor palette[][2] = {
        { QColor(20, 40, 90), QColor(185, 245, 42) },
        { QColor(60, 16, 70), QColor(34, 211, 238) },
        { QColor(12, 60, 48), QColor(255, 176, 59) },
        { QColor(80, 30, 20), QColor(120, 200, 255) },
        { QColor(24, 24, 40), QColor(255, 92, 140) },
        { QColor(10, 50, 80), QColor(240, 240, 200) },
    };
    // Numbers past the last pair start over: 7 uses the same colours as 1.
    const auto& colors = palette[number % std::size(palette)];
    QImage image(960, 720, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wash(0, 0, image.width(), image.height());
    wash.setColorAt(0, colors[0].lighter(160));
    wash.setColorAt(0.55, colors[0]);
    wash.setColorAt(1, colors[0].darker(250));
    p.fillRect(image.rect(), wash);
    // The disc moves through four places across the width: picture 0 has it at 288 px, picture 5
    // (5 % 4 = 1) at 384 px.
    const QPointF centre(image.width() * (0.3 + 0.1 * (number % 4)), image.height() * 0.38);
    QRadialGradient glow(centre, 260);
    glow.setColorAt(0, colors[1]);
    glow.setColorAt(0.35, QColor(colors[1].red(), colors[1].green(), colors[1].blue(), 120));
    // The glow reaches full transparency at radius 260, the same as the ellipse below, so no hard
    // rim shows.
    glow.setColorAt(1, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, 260, 260);
    p.setBrush(colors[1].lighter(130));
    p.drawEllipse(centre, 70, 70);
    QPainterPath hills;
    hills.moveTo(0, image.height() * 0.72);
    // 960 is a multiple of 40, so the last point lands exactly on the right edge. The ridge stays
    // between 65 and 75 percent of the height (468 to 540 px), and `number` shifts the wave so
    // that the pictures differ.
    for (int x = 0; x <= image.width(); x += 40)
        hills.lineTo(x, image.height() * (0.70 + 0.05 * std::sin((x + number * 90) / 110.0)));
    hills.lineTo(image.width(), image.height());
    hills.lineTo(0, image.height());
    hills.closeSubpath();
    p.setBrush(colors[0].darker(300));
    p.drawPath(hills);
    return image;
}
} // namespace

StageFixtures::StageFixtures(QObject* parent)
    : QObject(parent)
{
}

StageFixtures::~StageFixtures() = default;

QStringList StageFixtures::states()
{
    return { QStringLiteral("empty"), QStringLiteral("developing"), QStringLiteral("developed"),
        QStringLiteral("failed") };
}

QString StageFixtures::stateFromArguments()
{
    const QString named = LaunchOptions::current().stageHarness.value_or(QString());
    // A missing or unknown name falls back to "developed", so the result is always one of
    // `states`.
    return states().contains(named) ? named : QStringLiteral("developed");
}

QUrl StageFixtures::picture(int number)
{
    // The folder is made for the first picture. `QTemporaryDir` deletes it with its contents when
    // destroyed, so the returned URLs work only as long as `m_dir` lives.
    if (!m_dir)
        m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid())
        return {};
    const QString path = m_dir->filePath(QStringLiteral("picture-%1.png").arg(number));
    // The file serves as the cache: a picture is drawn once and reused by later jobs. When saving
    // fails the URL is empty, and so is the job's image entry.
    if (!QFileInfo::exists(path) && !drawPicture(number).save(path))
        return {};
    return QUrl::fromLocalFile(path);
}

QList<Generation> StageFixtures::jobs(const QString& state)
{
    if (state == QLatin1String("empty"))
        return {};

    Generation running = job(QStringLiteral("fx-run"), QStringLiteral("processing"),
        QStringLiteral("雨后霓虹街道的倒影，赛博朋克色调，电影级景深，远处的霓虹招牌在积水中碎成一片片光斑"), 2);
    Generation lit = job(QStringLiteral("fx-lit"), QStringLiteral("succeeded"),
        QStringLiteral("晨雾中的雪山灯塔，第一缕金光洒在塔顶，航拍视角"), 3);
    lit.images = { picture(0).toString(), picture(1).toString(), picture(2).toString() };
    Generation demo = job(QStringLiteral("fx-demo"), QStringLiteral("succeeded"),
        QStringLiteral("水母群在深海发光游动，蓝紫渐变，梦幻微距"), 4);
    // Succeeded, yet without images: only this flag tells the job apart from a finished one that
    // lacks its pictures.
    demo.demo = true;
    Generation refused = job(QStringLiteral("fx-refused"), QStringLiteral("failed"), QStringLiteral("复古胶片人像"), 1);
    refused.error = QStringLiteral("提示词包含不支持的内容，请修改后重试");
    Generation earlier = job(QStringLiteral("fx-old"), QStringLiteral("succeeded"),
        QStringLiteral("北极熊漫步在荧光海藻沙滩，星空下的蓝眼泪奇观"), 2);
    earlier.images = { picture(3).toString(), picture(4).toString() };
    Generation queued = job(QStringLiteral("fx-queued"), QStringLiteral("queued"),
        QStringLiteral("极简主义海报：酸橙色方块悬浮在纯黑空间"), 1);
    Generation busy = job(QStringLiteral("fx-busy"), QStringLiteral("failed"),
        QStringLiteral("工业风机械心脏，黄铜齿轮与酸橙能量核心"), 1);
    busy.error = QString(); // an empty text reads like none
    Generation cancelled
        = job(QStringLiteral("fx-cancel"), QStringLiteral("cancelled"), QStringLiteral("蒸汽波风格的复古游戏机"), 1);
    Generation thumbOnly
        = job(QStringLiteral("fx-thumb"), QStringLiteral("succeeded"), QStringLiteral("微观世界：露珠里的整个春天"), 1);
    // `images` stays empty, so the thumbnail is the only picture this job offers.
    thumbOnly.thumbUrl = picture(5).toString();

    QList<Generation> list { running, lit, demo, refused, earlier, queued, busy, cancelled, thumbOnly };
    // Older work, so that the strip is longer than the window is wide.
    static const char16_t* const olderPrompts[] = { u"月光下的极光冰川，企鹅仰望星空", u"复古胶片人像，暖色午后咖啡馆",
        u"水墨丹青风格的未来城市", u"一只半透明酸橙色玻璃瓶汽水" };
    for (int i = 0; i < int(std::size(olderPrompts)); ++i) {
        Generation older = job(
            QStringLiteral("fx-older%1").arg(i), QStringLiteral("succeeded"), QString::fromUtf16(olderPrompts[i]), 2);
        // The two numbers lie three apart modulo six, so a job never shows the same picture twice:
        // `i` = 3 gives pictures 4 and 1.
        older.images = { picture((i + 1) % 6).toString(), picture((i + 4) % 6).toString() };
        list.append(older);
    }
    return list;
}

QString StageFixtures::initialSelection(const QString& state)
{
    // An id is the job's id plus a suffix: "#img0" where the job has images, "#0" where it has
    // none.
    if (state == QLatin1String("developing"))
        return QStringLiteral("fx-run#0");
    if (state == QLatin1String("developed"))
        return QStringLiteral("fx-lit#img0");
    if (state == QLatin1String("failed"))
        return QStringLiteral("fx-refused#0");
    return {};
}

// A second selection for the same state, on a different job than `initialSelection`: for "failed"
// it is the job whose error text is empty. "empty" and unknown names select nothing.
QString StageFixtures::laterSelection(const QString& state)
{
    if (state == QLatin1String("developing"))
        return QStringLiteral("fx-queued#0");
    if (state == QLatin1String("developed"))
        return QStringLiteral("fx-old#img1");
    if (state == QLatin1String("failed"))
        return QStringLiteral("fx-busy#0");
    return {};
}

void StageFixtures::populate(StageModel* model, const QString& state)
{
    if (!model)
        return;
    // The old selection goes first, so that it never points into the new list; the new one comes
    // last, when its job is already there. For "empty" the last call just clears it again.
    model->setSelectedId(QString());
    model->setLocalFixtures(true);
    model->setJobs(jobs(state));
    model->setSelectedId(initialSelection(state));
}

#include "moc_StageFixtures.cpp"
