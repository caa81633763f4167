/*
 * Supplies fixed texts for eight industry slugs and the list of demo industries, and picks the
 * prompt field's placeholder. The accessors return references to function-local statics, so
 * callers share one copy and a reference stays good after the call. The slug is the only link
 * between the tables and an NRIndustry: the demo list uses the same eight spellings as the three
 * tables. An industry with another slug finds no entry, and promptPlaceholder then builds its text
 * from the industry's own fields.
 */
#include "Core/Models/IndustryCatalog.h"

namespace IndustryCatalog {

const QHash<QString, QStringList>& styleChips()
{
    // The hash keeps no order among slugs; only the chips within one list keep theirs. Keys match
    // exactly, case included.
    static const QHash<QString, QStringList> table {
        { QStringLiteral("ecommerce"),
            { QStringLiteral("白底产品图"), QStringLiteral("场景实拍"), QStringLiteral("详情页头图"),
                QStringLiteral("卖点海报") } },
        { QStringLiteral("food"),
            { QStringLiteral("外卖主图"), QStringLiteral("菜单图"), QStringLiteral("门店海报"),
                QStringLiteral("团购促销") } },
        { QStringLiteral("media"),
            { QStringLiteral("封面大字报"), QStringLiteral("种草拼图"), QStringLiteral("好物分享"),
                QStringLiteral("测评对比") } },
        { QStringLiteral("crossborder"),
            { QStringLiteral("白底主图"), QStringLiteral("A+场景图"), QStringLiteral("促销Banner"),
                QStringLiteral("多站点改版") } },
        { QStringLiteral("beauty"),
            { QStringLiteral("价目表"), QStringLiteral("节日活动海报"), QStringLiteral("客照风格化"),
                QStringLiteral("作品展示") } },
        { QStringLiteral("education"),
            { QStringLiteral("招生海报"), QStringLiteral("课程封面"), QStringLiteral("知识卡片"),
                QStringLiteral("活动物料") } },
        { QStringLiteral("realestate"),
            { QStringLiteral("房源展示"), QStringLiteral("样板间效果图"), QStringLiteral("节日物料"),
                QStringLiteral("朋友圈海报") } },
        { QStringLiteral("fashion"),
            { QStringLiteral("平铺产品图"), QStringLiteral("上身穿搭图"), QStringLiteral("上新海报"),
                QStringLiteral("搭配合集") } },
    };
    return table;
}

const QHash<QString, QString>& negativePrompts()
{
    // Each value is one string already joined with "、", not a list as in styleChips, so a new term
    // goes inside the literal.
    static const QHash<QString, QString> table {
        { QStringLiteral("ecommerce"), QStringLiteral("变形、模糊、水印、文字乱码") },
        { QStringLiteral("food"), QStringLiteral("灰暗、生冷色调、变形") },
        { QStringLiteral("media"), QStringLiteral("低清、噪点、构图歪斜") },
        { QStringLiteral("crossborder"), QStringLiteral("变形、模糊、水印、文字乱码、非白底") },
        { QStringLiteral("beauty"), QStringLiteral("手部畸形、指甲变形、模糊、廉价感") },
        { QStringLiteral("education"), QStringLiteral("文字乱码、模糊、呆板、拥挤排版") },
        { QStringLiteral("realestate"), QStringLiteral("透视错误、结构扭曲、昏暗、杂乱") },
        { QStringLiteral("fashion"), QStringLiteral("肢体畸形、布料塑料感、色差严重、模糊") },
    };
    return table;
}

const QHash<QString, QString>& promptPlaceholders()
{
    // These texts carry the "试试：" lead themselves, because promptPlaceholder returns an entry
    // unchanged and adds the lead only to its fallbacks. An entry written without it would show
    // without it.
    static const QHash<QString, QString> table {
        { QStringLiteral("ecommerce"), QStringLiteral("试试：一瓶精华液放在大理石台面，晨光，高级感产品图") },
        { QStringLiteral("food"), QStringLiteral("试试：一份招牌牛肉面，热气升腾，深色木桌，外卖主图质感") },
        { QStringLiteral("media"), QStringLiteral("试试：小红书封面，奶油色系，大字标题留白，高级感种草氛围") },
        { QStringLiteral("crossborder"), QStringLiteral("试试：一款保温杯白底主图，简洁光影，跨境电商多站点通用") },
        { QStringLiteral("beauty"), QStringLiteral("试试：美甲作品展示，柔光特写，高级价目表质感") },
        { QStringLiteral("education"), QStringLiteral("试试：暑期班招生海报，明亮配色，标题大字留白，知识卡片质感") },
        { QStringLiteral("realestate"), QStringLiteral("试试：现代客厅样板间效果图，落地窗采光，通透明亮") },
        { QStringLiteral("fashion"), QStringLiteral("试试：针织衫平铺产品图，柔和日光，简约背景，上新海报质感") },
    };
    return table;
}

const QList<NRIndustry>& demoIndustries()
{
    // The lambda is called on the spot, so the list is filled during the static's one-time
    // initialisation and can be const afterwards.
    static const QList<NRIndustry> presets = [] {
        const auto preset
            = [](const char16_t* slug, const char16_t* name, const char16_t* nameEn, const char16_t* tagline,
                  const char16_t* size, const char16_t* model, qint64 templates) {
                  // Fields not assigned here, heroSub among them, keep whatever a
                  // default-constructed NRIndustry holds.
                  NRIndustry industry;
                  industry.slug = QString::fromUtf16(slug);
                  industry.name = QString::fromUtf16(name);
                  industry.nameEn = QString::fromUtf16(nameEn);
                  industry.tagline = QString::fromUtf16(tagline);
                  industry.presetSize = QString::fromUtf16(size);
                  industry.presetModel = QString::fromUtf16(model);
                  industry.templateCount = templates;
                  return industry;
              };
        // List order is kept, unlike in the hashes. The sizes used are all 1K rows of
        // NRModel::seedreamSizes, and the two model ids are spellings that NRModel::fromRawValue
        // accepts; a value changed here has to stay in step with both.
        return QList<NRIndustry> {
            preset(u"ecommerce", u"电商", u"E-COM", u"把摄影棚装进浏览器，上新不用再等档期", u"1024x1024",
                u"seedream-pro", 5),
            preset(u"food", u"餐饮", u"FOOD", u"让外卖图看起来，就比别人家好吃", u"1360x1024", u"seedream-pro", 13),
            preset(u"media", u"自媒体\u00B7小红书", u"MEDIA", u"封面先赢一半，日更不再熬夜", u"1024x1360",
                u"seedream-lite", 5),
            preset(u"crossborder", u"跨境电商", u"X-BORDER", u"一套图卖全球，外包的钱省下来备货", u"1024x1024",
                u"seedream-pro", 3),
            preset(u"beauty", u"美业", u"BEAUTY", u"价目表和活动海报，老板娘自己三分钟出", u"1024x1360",
                u"seedream-lite", 3),
            preset(u"education", u"教育培训", u"EDU", u"招生海报当晚就能发，比隔壁机构快一步", u"1024x1360",
                u"seedream-lite", 3),
            preset(u"realestate", u"房产家装", u"ESTATE", u"房源图有质感，询价电话才会响", u"1360x1024",
                u"seedream-pro", 3),
            preset(
                u"fashion", u"服装穿搭", u"FASHION", u"上新图日更，不用再等模特档期", u"1024x1360", u"seedream-pro", 3),
        };
    }();
    return presets;
}

QString promptPlaceholder(const NRIndustry& industry)
{
    // Both calls return the same static hash, so this iterator and the end it is compared with
    // belong together.
    const auto entry = promptPlaceholders().constFind(industry.slug);
    if (entry != promptPlaceholders().constEnd())
        return *entry;
    const QString prefix = QStringLiteral("试试：");
    // An empty tagline counts as missing; otherwise the placeholder would be the bare lead. The
    // same holds for heroSub below.
    if (industry.tagline && !industry.tagline->isEmpty())
        return prefix + *industry.tagline;
    if (industry.heroSub && !industry.heroSub->isEmpty())
        return prefix + *industry.heroSub;
    // The last resort needs only the name: "宠物" gives "试试：描述你的宠物场景". The name is not tested, so an
    // empty one leaves "试试：描述你的场景".
    return prefix + QStringLiteral("描述你的") + industry.name + QStringLiteral("场景");
}

} // namespace IndustryCatalog
