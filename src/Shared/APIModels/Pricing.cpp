/*
 * Formats fen amounts as yuan and decodes summary rows by hand, because their credits may arrive
 * as more than one JSON kind. The row decoder reads key and label first, then passes whatever
 * stands under credits to NRCreditsValue::fromJson(), which has an answer for each kind.
 */
#include "Shared/APIModels/Pricing.h"

QString NRCreditPlan::priceYuan() const
{
    // Whole fen arithmetic: exact for every amount, where a double quotient
    // would drop digits of large ones.
    const bool negative = priceFen < 0;
    // Negated as unsigned, since the lowest qint64 has no positive counterpart.
    const quint64 magnitude = negative ? quint64(0) - quint64(priceFen) : quint64(priceFen);
    const quint64 yuan = magnitude / 100;
    const quint64 fen = magnitude % 100;
    QString text = QStringLiteral("¥");
    if (negative)
        text += u'-';
    text += QString::number(yuan);
    // Padded to two digits: 2905 fen gives "¥29.05", and -5 gives "¥-0.05".
    if (fen != 0)
        text += u'.' + QStringLiteral("%1").arg(fen, 2, 10, QLatin1Char('0'));
    return text;
}

NRCreditsValue NRCreditsValue::fromJson(const QJsonValue& value)
{
    if (Json::isInteger(value))
        return makeNumber(value.toInteger());
    if (value.isString())
        return makeRange(value.toString());
    return makeRange(QString::fromUtf16(u"\u2014"));
}

NRPricingSummaryRow NRPricingSummaryRow::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        Json::fail(QStringLiteral("expected an object"));
    const QJsonObject object = value.toObject();
    NRPricingSummaryRow row;
    Json::detail::readField(object, row, Json::required("key", &NRPricingSummaryRow::key));
    Json::detail::readField(object, row, Json::required("label", &NRPricingSummaryRow::label));
    // Only a missing key fails; null and odd kinds read as "—".
    const auto credits = object.constFind(QLatin1StringView("credits"));
    // Checked before the iterator is read, as the end iterator must not be dereferenced.
    if (credits == object.constEnd())
        Json::rethrowAt("credits", Json::DecodeError(QStringLiteral("missing")));
    row.credits = NRCreditsValue::fromJson(*credits);
    return row;
}

#include "moc_Pricing.cpp"
