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

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>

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
// the same as in the codecs above.
template<typename T> struct DirectReader {
    static constexpr bool direct = false;
};

template<> struct DirectReader<QString> {
    static constexpr bool direct = true;
    static QString read(QJsonValueConstRef v)
    {
        if (!v.isString())
            fail(QStringLiteral("expected a string"));
        return v.toString();
    }
};

template<> struct DirectReader<bool> {
    static constexpr bool direct = true;
    static bool read(QJsonValueConstRef v)
    {
        if (!v.isBool())
            fail(QStringLiteral("expected a boolean"));
        return v.toBool();
    }
};

template<> struct DirectReader<qint64> {
    static constexpr bool direct = true;
    static qint64 read(QJsonValueConstRef v)
    {
        // As isInteger(): two different defaults tell a fraction or a value
        // beyond 64 bits from a real integer.
        if (v.isDouble()) {
            const qint64 n = v.toInteger(0);
            if (n != 0 || v.toInteger(1) != 1)
                return n;
        }
        fail(QStringLiteral("expected an integer"));
    }
};

template<> struct DirectReader<int> {
    static constexpr bool direct = true;
    static int read(QJsonValueConstRef v)
    {
        const qint64 n = DirectReader<qint64>::read(v);
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            fail(QStringLiteral("integer out of range"));
        return int(n);
    }
};

template<> struct DirectReader<double> {
    static constexpr bool direct = true;
    static double read(QJsonValueConstRef v)
    {
        if (!v.isDouble())
            fail(QStringLiteral("expected a number"));
        return v.toDouble();
    }
};

template<typename T> T readElement(QJsonValueConstRef v)
{
    if constexpr (DirectReader<T>::direct)
        return DirectReader<T>::read(v);
    else
        return Codec<T>::read(QJsonValue(v));
}

template<typename T> struct Codec<QList<T>> {
    static QList<T> read(const QJsonValue& v)
    {
        if (!v.isArray())
            fail(QStringLiteral("expected an array"));
        const QJsonArray array = v.toArray();
        QList<T> out;
        out.reserve(array.size());
        qsizetype i = 0;
        for (auto it = array.constBegin(), end = array.constEnd(); it != end; ++it, ++i) {
            try {
                out.append(readElement<T>(*it));
            } catch (const DecodeError& e) {
                rethrowAt(i, e);
            }
        }
        return out;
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

/// The slot of `key`, or none when the key is missing or null: both are
/// "absent" for the service.
inline std::optional<QJsonValueConstRef> lookup(const QJsonObject& object, const char* key)
{
    const auto it = object.constFind(QLatin1StringView(key));
    if (it == object.constEnd())
        return std::nullopt;
    const QJsonValueConstRef v = it.value();
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    return v;
}

template<typename C, typename M> void readField(const QJsonObject& object, C& out, const RequiredField<C, M>& f)
{
    const std::optional<QJsonValueConstRef> v = lookup(object, f.key);
    if (!v)
        rethrowAt(f.key, DecodeError(QStringLiteral("missing")));
    try {
        out.*(f.member) = readElement<M>(*v);
    } catch (const DecodeError& e) {
        rethrowAt(f.key, e);
    }
}

template<typename C, typename M> void readField(const QJsonObject& object, C& out, const OptionalField<C, M>& f)
{
    const std::optional<QJsonValueConstRef> v = lookup(object, f.key);
    if (!v) {
        out.*(f.member) = std::nullopt;
        return;
    }
    try {
        out.*(f.member) = readElement<M>(*v);
    } catch (const DecodeError& e) {
        rethrowAt(f.key, e);
    }
}

template<typename C, typename M> void readField(const QJsonObject& object, C& out, const DefaultedField<C, M>& f)
{
    const std::optional<QJsonValueConstRef> v = lookup(object, f.key);
    if (!v) {
        out.*(f.member) = f.fallback;
        return;
    }
    try {
        out.*(f.member) = readElement<M>(*v);
    } catch (const DecodeError& e) {
        rethrowAt(f.key, e);
    }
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

} // namespace detail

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
        const QJsonObject object = v.toObject();
        T out {};
        std::apply([&](const auto&... field) { (detail::readField(object, out, field), ...); }, T::jsonFields());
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
