#include "IniProfile.h"

#include "text/Numbers.h"

#include <QByteArray>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace corvanta {
namespace {

// '%', '/' and '\' escaped, so that QSettings sees one group and one key and keeps both exactly
// (QSettings percent-escapes the rest in the file itself). The encoding is one-to-one: every '%'
// of the name itself becomes "%25".
QString encodeName(const std::string& name)
{
    QString q = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    q.replace(QLatin1Char('%'), QLatin1String("%25"));
    q.replace(QLatin1Char('/'), QLatin1String("%2F"));
    q.replace(QLatin1Char('\\'), QLatin1String("%5C"));
    return q;
}

// QSettings keeps the keys outside any group in the INI section [General], and writes a group
// named "general" in any letter case as [%General], which reads back as "General": two such
// sections would fold into one. Their first letter is escaped instead ("%47eneral", "%67eneral").
QString encodeSection(const std::string& name)
{
    QString q = encodeName(name);
    if (q.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
        q = QStringLiteral("%%1").arg(q.at(0).unicode(), 2, 16, QLatin1Char('0')).toUpper() + q.mid(1);
    return q;
}

bool validName(const std::string& name)
{
    return !name.empty();
}

QString keyPath(const std::string& section, const std::string& key)
{
    return encodeSection(section) + QLatin1Char('/') + encodeName(key);
}

// A value read back as text: strings, numbers written by writeInt, and (for a hand-edited file) a
// list that QSettings made of an unquoted comma. Binary values are not text.
bool valueAsText(const QVariant& v, QString& out)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        out = v.toString();
        return true;
    case QMetaType::QStringList:
        out = v.toStringList().join(QLatin1String(", "));
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        out = v.toString();
        return true;
    default:
        return false;
    }
}

} // namespace

IniProfile::IniProfile() : IniProfile(defaultFilePath()) {}

IniProfile::IniProfile(const std::string& filePath)
    : m_filePath(filePath),
      m_settings(std::make_unique<QSettings>(QString::fromStdString(filePath), QSettings::IniFormat))
{
    // QSettings would otherwise schedule its own save as an event of the creating thread, outside
    // our lock; with no thread it gets no events and saves only when we say.
    m_settings->moveToThread(nullptr);
}

IniProfile::~IniProfile()
{
    std::lock_guard lock(m_mutex);
    m_settings->sync();
}

std::string IniProfile::defaultFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath(QStringLiteral("Tervalon_TW/Y_MSO.ini")).toStdString();
}

bool IniProfile::storeLocked()
{
    if (m_batchDepth > 0)
        return true;
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

int IniProfile::getInt(const std::string& section, const std::string& key, int defaultValue) const
{
    if (!validName(section) || !validName(key))
        return defaultValue;
    QString text;
    {
        std::lock_guard lock(m_mutex);
        if (!valueAsText(m_settings->value(keyPath(section, key)), text))
            return defaultValue;
    }
    return text::parseInt(text.toStdString()).valueOr(defaultValue);
}

bool IniProfile::writeInt(const std::string& section, const std::string& key, int value)
{
    if (!validName(section) || !validName(key))
        return false;
    std::lock_guard lock(m_mutex);
    m_settings->setValue(keyPath(section, key), value);
    return storeLocked();
}

std::string IniProfile::getString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) const
{
    if (!validName(section) || !validName(key))
        return defaultValue;
    QString text;
    {
        std::lock_guard lock(m_mutex);
        if (!valueAsText(m_settings->value(keyPath(section, key)), text))
            return defaultValue;
    }
    return text.toStdString();
}

bool IniProfile::writeString(const std::string& section, const std::string& key, const std::string& value)
{
    if (!validName(section) || !validName(key))
        return false;
    std::lock_guard lock(m_mutex);
    m_settings->setValue(keyPath(section, key), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    return storeLocked();
}

bool IniProfile::getBinary(const std::string& section, const std::string& key, std::vector<std::uint8_t>& out) const
{
    if (!validName(section) || !validName(key))
        return false;
    QVariant v;
    {
        std::lock_guard lock(m_mutex);
        v = m_settings->value(keyPath(section, key));
    }
    if (v.typeId() != QMetaType::QByteArray)
        return false;
    const QByteArray bytes = v.toByteArray();
    out.assign(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
               reinterpret_cast<const std::uint8_t*>(bytes.constData()) + bytes.size());
    return true;
}

bool IniProfile::writeBinary(const std::string& section, const std::string& key, const void* data, std::size_t bytes)
{
    if (!validName(section) || !validName(key) || (!data && bytes > 0))
        return false;
    const QByteArray value(static_cast<const char*>(data), static_cast<qsizetype>(bytes));
    std::lock_guard lock(m_mutex);
    m_settings->setValue(keyPath(section, key), value);
    return storeLocked();
}

bool IniProfile::removeKey(const std::string& section, const std::string& key)
{
    if (!validName(section) || !validName(key))
        return false;
    std::lock_guard lock(m_mutex);
    m_settings->remove(keyPath(section, key));
    return storeLocked();
}

bool IniProfile::removeSection(const std::string& section)
{
    if (!validName(section))
        return false;
    std::lock_guard lock(m_mutex);
    m_settings->remove(encodeSection(section));
    return storeLocked();
}

bool IniProfile::hasKey(const std::string& section, const std::string& key) const
{
    if (!validName(section) || !validName(key))
        return false;
    std::lock_guard lock(m_mutex);
    return m_settings->contains(keyPath(section, key));
}

void IniProfile::beginBatch()
{
    std::lock_guard lock(m_mutex);
    ++m_batchDepth;
}

bool IniProfile::endBatch()
{
    std::lock_guard lock(m_mutex);
    if (m_batchDepth > 0)
        --m_batchDepth;
    return storeLocked();
}

bool IniProfile::flush()
{
    std::lock_guard lock(m_mutex);
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

} // namespace corvanta
