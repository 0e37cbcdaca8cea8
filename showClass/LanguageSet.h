#pragma once
// Switches the UI between Chinese (the source texts) and English at run time and
// remembers the choice between runs, apart from the ini file the UI writes.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTranslator>

class QCoreApplication;
class QQmlEngine;

class LanguageSet : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isChinese READ isChinese WRITE setIsChinese NOTIFY isChineseChanged)
public:
    static constexpr const char* kSettingKey = "Language";

    // Reads the stored choice and applies it before returning, so a document
    // loaded afterwards comes up in that language. Neither pointer is owned;
    // either may be null (tests without an engine).
    LanguageSet(QCoreApplication* application, QQmlEngine* engine, QObject* parent = nullptr);
    ~LanguageSet() override;

    bool isChinese() const { return m_isChinese; }
    void setIsChinese(bool v);

    Q_INVOKABLE void setLanguage(QString language);
    Q_INVOKABLE int getLanguageIdx(QString language) const;
    Q_INVOKABLE QString getLanguageName(int idx) const;
    Q_INVOKABLE QString getCurrentLanguage() const { return m_currentLanguage; }
    Q_INVOKABLE void saveLanguageSetting();
    Q_INVOKABLE void loadLanguageSetting();

signals:
    void isChineseChanged();

private:
    QCoreApplication* m_application;
    QQmlEngine* m_engine;
    QStringList m_languages;
    QString m_currentLanguage;
    QTranslator m_translator;
    // Qt's own texts (the file dialogs' "Cancel", "File name", ...) in the chosen language.
    QTranslator m_qtTranslator;
    bool m_isChinese = true;
};
