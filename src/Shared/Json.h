#pragma once

// Strict JSON reading and writing for service records.
//
// A record describes its members once, in a static `jsonFields()` that returns
// a tuple of field descriptors:
//
//     struct NRUser {
//         QString id;
//         std::optional<QString> nickname;
//         QString role;
//         static auto jsonFields() {
//             return std::tuple{Json::required("id", &NRUser::id),
//                               Json::optional("nickname", &NRUser::nickname),
//                               Json::defaulted("role", &NRUser::role, QStringLiteral("user"))};
//         }
//     };
//
// and `Json::decode<NRUser>(value)` / `Json::encode(user)` do the rest. The
// rules are the service's: keys match exactly, unknown keys are ignored, null
// counts as absent, nothing is converted between JSON types, integers are read
// as 64-bit integers, and one bad element fails the whole list. Failures throw
// `Json::DecodeError`, which names the path of the offending value.

#include <QCborValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace Json {

class DecodeError : public std::runtime_error
{
public:
    explicit DecodeError(const QString& what)
        : std::runtime_error(what.toStdString())
    {
    }
};

class EncodeError : public std::runtime_error
{
public:
    explicit EncodeError(const QString& what)
        : std::runtime_error(what.toStdString())
    {
    }
};

template<typename T>
concept Record = requires
{
    T::jsonFields();
};

template<typename T>
concept CustomDecodable = requires(const QJsonValue& v)
{
    {
        T::fromJson(v)
        } -> std::same_as<T>;
};

template<typename T>
concept CustomEncodable = requires(const T& t)
{
    {
        t.toJson()
        } -> std::convertible_to<QJsonValue>;
};

template<typename T> struct Codec; // specialised below for every supported member type

template<typename T> T read(const QJsonValue& value)
{
    return Codec<T>::read(value);
}

template<typename T> QJsonValue write(const T& value)
{
    return Codec<T>::write(value);
}

/// Whether `value` is a JSON number holding an integer that fits in 64 bits.
[[nodiscard]] bool isInteger(const QJsonValue& value);
[[noreturn]] void fail(const QString& what);
/// Prefixes the message of an error thrown while reading `key`.
[[noreturn]] void rethrowAt(const char* key, const DecodeError& inner);
[[noreturn]] void rethrowAt(qsizetype index, const DecodeError& inner);

template<> struct Codec<bool> {
    static bool read(const QJsonValue& v)
    {
        if (!v.isBool())
            fail(QStringLiteral("expected a boolean"));
        return v.toBool();
    }
    static QJsonValue write(bool b) { return b; }
};

template<> struct Codec<QString> {
    static QString read(const QJsonValue& v)
    {
        if (!v.isString())
            fail(QStringLiteral("expected a string"));
        return v.toString();
    }
    static QJsonValue write(const QString& s) { return s; }
};

template<> struct Codec<qint64> {
    static qint64 read(const QJsonValue& v)
    {
        if (!isInteger(v))
            fail(QStringLiteral("expected an integer"));
        return v.toInteger();
    }
    static QJsonValue write(qint64 n) { return n; }
};

template<> struct Codec<int> {
    static int read(const QJsonValue& v)
    {
        const qint64 n = Codec<qint64>::read(v);
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            fail(QStringLiteral("integer out of range"));
        return int(n);
    }
    static QJsonValue write(int n) { return n; }
};

template<> struct Codec<double> {
    static double read(const QJsonValue& v)
    {
        if (!v.isDouble())
            fail(QStringLiteral("expected a number"));
        return v.toDouble();
    }
    static QJsonValue write(double d)
    {
        if (!std::isfinite(d))
            throw EncodeError(QStringLiteral("a number that is not finite cannot be written as JSON"));
        return d;
    }
};

template<> struct Codec<QJsonValue> {
    static QJsonValue read(const QJsonValue& v) { return v; }
    static QJsonValue write(const QJsonValue& v) { return v; }
};

template<> struct Codec<QJsonObject> {
    static QJsonObject read(const QJsonValue& v)
    {
        if (!v.isObject())
            fail(QStringLiteral("expected an object"));
        return v.toObject();
    }
    static QJsonValue write(const QJsonObject& o) { return o; }
};

template<> struct Codec<QJsonArray> {
    static QJsonArray read(const QJsonValue& v)
    {
        if (!v.isArray())
            fail(QStringLiteral("expected an array"));
        return v.toArray();
    }
    static QJsonValue write(const QJsonArray& a) { return a; }
};

// Reading straight from a container slot. Strings, numbers and booleans are
// read through QJsonValueConstRef without building an intermediate QJsonValue
// (which would reference-count the container for every field); the rules are
// the same as in the codecs above. `type` is the slot's type, asked once.
template<typename T> struct DirectReader {
    static constexpr bool direct = false;
};

template<> struct DirectReader<QString> {
    static constexpr bool direct = true;
    static QString read(QJsonValueConstRef v, QJsonValue::Type type)
    {
        if (type != QJsonValue::String)
            fail(QStringLiteral("expected a string"));
        return v.toString();
    }
};

template<> struct DirectReader<bool> {
    static constexpr bool direct = true;
    static bool read(QJsonValueConstRef v, QJsonValue::Type type)
    {
        if (type != QJsonValue::Bool)
            fail(QStringLiteral("expected a boolean"));
        return v.toBool();
    }
};

template<> struct DirectReader<qint64> {
    static constexpr bool direct = true;
    static qint64 read(QJsonValueConstRef v, QJsonValue::Type type)
    {
        // As isInteger(): two different defaults tell a fraction or a value
        // beyond 64 bits from a real integer.
        if (type == QJsonValue::Double) {
            const qint64 n = v.toInteger(0);
            if (n != 0 || v.toInteger(1) != 1)
                return n;
        }
        fail(QStringLiteral("expected an integer"));
    }
};

template<> struct DirectReader<int> {
    static constexpr bool direct = true;
    static int read(QJsonValueConstRef v, QJsonValue::Type type)
    {
        const qint64 n = DirectReader<qint64>::read(v, type);
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            fail(QStringLiteral("integer out of range"));
        return int(n);
    }
};

template<> struct DirectReader<double> {
    static constexpr bool direct = true;
    static double read(QJsonValueConstRef v, QJsonValue::Type type)
    {
        if (type != QJsonValue::Double)
            fail(QStringLiteral("expected a number"));
        return v.toDouble();
    }
};

template<Record T> void readRecord(const QJsonObject& object, T& out);

template<Record T> struct DirectReader<T> {
    static constexpr bool direct = true;
    static T read(QJsonValueConstRef v, QJsonValue::Type type)
    {
        if (type != QJsonValue::Object)
            fail(QStringLiteral("expected an object"));
        T out {};
        readRecord(v.toObject(), out);
        return out;
    }
};

template<typename T> QList<T> readList(const QJsonArray& array);

template<typename T> struct DirectReader<QList<T>> {
    static constexpr bool direct = true;
    static QList<T> read(QJsonValueConstRef v, QJsonValue::Type type)
    {
        if (type != QJsonValue::Array)
            fail(QStringLiteral("expected an array"));
        return readList<T>(v.toArray());
    }
};

template<typename T> T readElement(QJsonValueConstRef v, QJsonValue::Type type)
{
    if constexpr (DirectReader<T>::direct)
        return DirectReader<T>::read(v, type);
    else
        return Codec<T>::read(QJsonValue(v));
}

template<typename T> QList<T> readList(const QJsonArray& array)
{
    QList<T> out;
    out.reserve(array.size());
    qsizetype i = 0;
    for (auto it = array.constBegin(), end = array.constEnd(); it != end; ++it, ++i) {
        try {
            if constexpr (Record<T>) {
                // Read in place: a record is large to move.
                const QJsonValueConstRef v = *it;
                if (!v.isObject())
                    fail(QStringLiteral("expected an object"));
                readRecord(v.toObject(), out.emplaceBack());
            } else {
                const QJsonValueConstRef v = *it;
                out.append(readElement<T>(v, v.type()));
            }
        } catch (const DecodeError& e) {
            rethrowAt(i, e);
        }
    }
    return out;
}

template<typename T> struct Codec<QList<T>> {
    static QList<T> read(const QJsonValue& v)
    {
        if (!v.isArray())
            fail(QStringLiteral("expected an array"));
        return readList<T>(v.toArray());
    }
    static QJsonValue write(const QList<T>& list)
    {
        QJsonArray array;
        for (const T& element : list)
            array.append(Codec<T>::write(element));
        return array;
    }
};

// Field descriptors ---------------------------------------------------------

template<typename C, typename M> struct RequiredField {
    const char* key;
    M C::*member;
};

template<typename C, typename M> struct OptionalField {
    const char* key;
    std::optional<M> C::*member;
};

template<typename C, typename M> struct DefaultedField {
    const char* key;
    M C::*member;
    M fallback;
};

/// Must be present, not null and of the member's JSON type.
template<typename C, typename M> RequiredField<C, M> required(const char* key, M C::*member)
{
    return { key, member };
}

/// May be absent or null; present with another JSON type fails.
template<typename C, typename M> OptionalField<C, M> optional(const char* key, std::optional<M> C::*member)
{
    return { key, member };
}

/// Absent or null takes `fallback`; present with another JSON type fails.
template<typename C, typename M, typename D> DefaultedField<C, M> defaulted(const char* key, M C::*member, D&& fallback)
{
    return { key, member, M(std::forward<D>(fallback)) };
}

namespace detail {

inline bool absent(const QJsonValue& v)
{
    return v.isUndefined() || v.isNull();
}

/// The keys of one record type, made once: each key as a CBOR string, which
/// compares with an object's key without a QString made for that key, and the
/// fields in the order a QJsonObject keeps its keys.
class FieldKeys
{
public:
    FieldKeys(std::initializer_list<const char*> names);

    /// The entry index of every field in `object`, -1 for a missing key.
    void locate(const QJsonObject& object, qsizetype* at) const;

private:
    std::vector<const char*> m_names;
    std::vector<QCborValue> m_keys;
    std::vector<std::size_t> m_sorted; // field numbers in key order
    bool m_distinct = true; // no two fields read the same key
};

struct Slot {
    QJsonValueConstRef value;
    QJsonValue::Type type;
};

/// The value of the entry at `index` (from FieldKeys::locate), or none when
/// the key is missing or null: both are "absent" for the service.
inline std::optional<Slot> slot(const QJsonObject& object, qsizetype index)
{
    if (index < 0)
        return std::nullopt;
    const QJsonValueConstRef v = *(object.constBegin() + index);
    const QJsonValue::Type type = v.type();
    if (type == QJsonValue::Null || type == QJsonValue::Undefined)
        return std::nullopt;
    return Slot { v, type };
}

template<typename C, typename M>
void readField(const QJsonObject& object, qsizetype index, C& out, const RequiredField<C, M>& f)
{
    const std::optional<Slot> v = slot(object, index);
    if (!v)
        rethrowAt(f.key, DecodeError(QStringLiteral("missing")));
    try {
        out.*(f.member) = readElement<M>(v->value, v->type);
    } catch (const DecodeError& e) {
        rethrowAt(f.key, e);
    }
}

template<typename C, typename M>
void readField(const QJsonObject& object, qsizetype index, C& out, const OptionalField<C, M>& f)
{
    const std::optional<Slot> v = slot(object, index);
    if (!v) {
        out.*(f.member) = std::nullopt;
        return;
    }
    try {
        out.*(f.member) = readElement<M>(v->value, v->type);
    } catch (const DecodeError& e) {
        rethrowAt(f.key, e);
    }
}

template<typename C, typename M>
void readField(const QJsonObject& object, qsizetype index, C& out, const DefaultedField<C, M>& f)
{
    const std::optional<Slot> v = slot(object, index);
    if (!v) {
        out.*(f.member) = f.fallback;
        return;
    }
    try {
        out.*(f.member) = readElement<M>(v->value, v->type);
    } catch (const DecodeError& e) {
        rethrowAt(f.key, e);
    }
}

/// One field found by its own search, for records that read some fields by hand.
template<typename C, typename F> void readField(const QJsonObject& object, C& out, const F& f)
{
    const auto it = object.constFind(QLatin1StringView(f.key));
    readField(object, it == object.constEnd() ? qsizetype(-1) : it - object.constBegin(), out, f);
}

template<typename C, typename M> void writeField(QJsonObject& object, const C& in, const RequiredField<C, M>& f)
{
    object.insert(QLatin1StringView(f.key), Codec<M>::write(in.*(f.member)));
}

template<typename C, typename M> void writeField(QJsonObject& object, const C& in, const OptionalField<C, M>& f)
{
    // An absent optional is left out, never written as null.
    if (const auto& value = in.*(f.member))
        object.insert(QLatin1StringView(f.key), Codec<M>::write(*value));
}

template<typename C, typename M> void writeField(QJsonObject& object, const C& in, const DefaultedField<C, M>& f)
{
    object.insert(QLatin1StringView(f.key), Codec<M>::write(in.*(f.member)));
}

template<typename Fields, std::size_t... I> FieldKeys fieldKeys(const Fields& fields, std::index_sequence<I...>)
{
    return FieldKeys { std::get<I>(fields).key... };
}

} // namespace detail

/// Reads the fields of `out` from `object`, in the order they are listed (so
/// the first bad field is the one named); each key is found by one walk over
/// the object's entries instead of a search per field.
template<Record T> void readRecord(const QJsonObject& object, T& out)
{
    static const auto fields = T::jsonFields();
    constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
    static const detail::FieldKeys keys = detail::fieldKeys(fields, std::make_index_sequence<count> {});
    std::array<qsizetype, count> at;
    keys.locate(object, at.data());
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (detail::readField(object, at[I], out, std::get<I>(fields)), ...);
    }
    (std::make_index_sequence<count> {});
}

template<typename T> struct Codec<std::optional<T>> {
    static std::optional<T> read(const QJsonValue& v)
    {
        if (detail::absent(v))
            return std::nullopt;
        return Codec<T>::read(v);
    }
    static QJsonValue write(const std::optional<T>& v)
    {
        return v ? Codec<T>::write(*v) : QJsonValue(QJsonValue::Null);
    }
};

template<Record T> struct Codec<T> {
    static T read(const QJsonValue& v)
    {
        if (!v.isObject())
            fail(QStringLiteral("expected an object"));
        T out {};
        readRecord(v.toObject(), out);
        return out;
    }
    static QJsonValue write(const T& value)
    {
        QJsonObject object;
        std::apply([&](const auto&... field) { (detail::writeField(object, value, field), ...); }, T::jsonFields());
        return object;
    }
};

template<typename T>
requires(CustomDecodable<T> && !Record<T>) struct Codec<T> {
    static T read(const QJsonValue& v) { return T::fromJson(v); }
    static QJsonValue write(const T& value) requires CustomEncodable<T> { return value.toJson(); }
};

/// Reads a record (or any supported type) from a JSON value; throws DecodeError.
template<typename T> T decode(const QJsonValue& value)
{
    return Codec<T>::read(value);
}

/// Reads a record from JSON text; throws DecodeError when the text is not JSON.
template<typename T> T decode(const QByteArray& bytes);

QJsonValue parse(const QByteArray& bytes); // throws DecodeError

template<typename T> T decode(const QByteArray& bytes)
{
    return Codec<T>::read(parse(bytes));
}

/// Writes a record as a JSON object; throws EncodeError for values JSON cannot hold.
template<Record T> QJsonObject encode(const T& value)
{
    return Codec<T>::write(value).toObject();
}

} // namespace Json
