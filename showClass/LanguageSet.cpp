#include "showClass/LanguageSet.h"

#include <QLibraryInfo>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QSettings>

#include "showClass/ProgramStore.h"

Q_LOGGING_CATEGORY(lcLanguage, "oq.language")


LanguageSet::LanguageSet(QCoreApplication* application, QQmlEngine* engine, QObject* parent)
    : QObject(parent),
      m_application(application),
      m_engine(engine),
      m_languages{QStringLiteral("zh_CN"), QStringLiteral("en_US")},
      m_currentLanguage(QStringLiteral("zh_CN"))
{
    loadLanguageSetting();
    setIsChinese(m_currentLanguage == QLatin1String("zh_CN"));
}

LanguageSet::~LanguageSet()
{
    if (m_application)
        QCoreApplication::removeTranslator(&m_translator);
}

void LanguageSet::setIsChinese(bool v)
{
    if (m_isChinese == v)
        return;
    m_isChinese = v;
    emit isChineseChanged();
}

void LanguageSet::setLanguage(QString language)
{
    // An unknown name leaves the current language in place, yet the steps below still run and
    // store that language again.
    if (language == QLatin1String("zh_CN") || language == QLatin1String("en_US")) {
        const QString file = QStringLiteral(":/languages/omra_") + language + QStringLiteral(".qm");
        if (!m_translator.load(file))
            qCWarning(lcLanguage).noquote() << "翻译文件加载失败：" + file;
        // English needs no catalogue: Qt's texts are English already.
        const QString qtDir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (language != QLatin1String("en_US") && !m_qtTranslator.load(QStringLiteral("qt_") + language, qtDir))
            qCInfo(lcLanguage).noquote() << "Qt 翻译文件不存在：" + qtDir + QStringLiteral("/qt_") + language;
        // Clears what an earlier switch to Chinese loaded, so the isEmpty test below keeps Qt's
        // Chinese texts out of the English UI.
        if (language == QLatin1String("en_US"))
            (void)m_qtTranslator.load(QString());
        m_currentLanguage = language;
    } else {
        qCWarning(lcLanguage).noquote() << "未知语言：" + language;
    }
    if (m_application) {
        // Re-installing moves the translator to the front and sends the
        // LanguageChange event even when the object is the same.
        QCoreApplication::removeTranslator(&m_qtTranslator);
        QCoreApplication::removeTranslator(&m_translator);
        if (!m_qtTranslator.isEmpty())
            QCoreApplication::installTranslator(&m_qtTranslator);
        // Installed last because Qt searches the newest translator first, so the application's
        // wording wins over Qt's for the same text.
        QCoreApplication::installTranslator(&m_translator);
    }
    if (m_engine)
        m_engine->retranslate();
    saveLanguageSetting();
    setIsChinese(m_currentLanguage == QLatin1String("zh_CN"));
}

int LanguageSet::getLanguageIdx(QString language) const
{
    // An unknown name maps to 0, the index of zh_CN.
    const int idx = m_languages.indexOf(language);
    return idx < 0 ? 0 : idx;
}

QString LanguageSet::getLanguageName(int idx) const
{
    if (idx < 0 || idx >= m_languages.size())
        return m_languages.first();
    return m_languages.at(idx);
}

void LanguageSet::saveLanguageSetting()
{
    const auto store = ProgramStore::open();
    store->setValue(QString::fromLatin1(kSettingKey), m_currentLanguage);
    store->sync();
}

void LanguageSet::loadLanguageSetting()
{
    // The choice is read from the program's own store (not the UI's ini file: the
    // language must be known before any document loads), after moving it there
    // from the place earlier versions used.
    ProgramStore::moveOldValues();
    const auto store = ProgramStore::open();
    setLanguage(store->value(QString::fromLatin1(kSettingKey), QStringLiteral("zh_CN")).toString());
}
