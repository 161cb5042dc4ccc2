/*
 * Settles which of two languages the window speaks and installs the translation for it. A language
 * given by option wins; failing that, the system's ordered tags are cut to their primary subtags
 * and searched. useLanguage then loads one translation file through load, which needs the
 * QCoreApplication to exist, since that owns the translator.
 */
#include "panel/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace panel {

namespace {

// The primary subtag of a BCP 47 tag ("zh-Hans-CN" -> "zh"), lower case.
QString primaryTag(const QString& tag) {
    QString t = tag;
    // t is a copy because replace works in place. "en_US" gives "en"; a tag with no separator,
    // such as "C", comes back whole as "c".
    return t.replace(u'_', u'-').section(u'-', 0, 0).toLower();
}

void load(const QString& name, const QString& dir) {
    // Kept for the life of the program: the application only holds a pointer to it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(name, dir)) {
        QCoreApplication::installTranslator(translator);
    } else {
        qWarning("fp0panel: cannot load the translation %s from %s", qUtf8Printable(name),
                 qUtf8Printable(dir));
        delete translator;
    }
}

} // namespace

std::optional<Language> languageNamed(QStringView name) {
    if (name == u"zh") {
        return Language::Chinese;
    }
    if (name == u"en") {
        return Language::English;
    }
    return std::nullopt;
}

Language languageOfSystem(const QStringList& uiLanguages) {
    bool anyLanguage = false;
    for (const QString& tag : uiLanguages) {
        const QString primary = primaryTag(tag);
        if (primary == u"zh") {
            return Language::Chinese;
        }
        if (primary == u"en") {
            return Language::English;
        }
        // C and POSIX stand for no real language and do not count: {"fr-FR", "C"} ends in English,
        // {"C"} alone in Chinese.
        if (!primary.isEmpty() && primary != u"c" && primary != u"posix") {
            anyLanguage = true;
        }
    }
    return anyLanguage ? Language::English : Language::Chinese;
}

Language chosenLanguage(std::optional<Language> option) {
    return option.value_or(languageOfSystem(QLocale::system().uiLanguages()));
}

void useLanguage(Language language) {
    const QString qtTranslations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    switch (language) {
    case Language::Chinese:
        load(QStringLiteral("qtbase_zh_CN"), qtTranslations);
        break;
    case Language::English:
        // Qt's own texts are English in its source, so one file is enough here too.
        load(QStringLiteral("fp0panel_en"), QStringLiteral(":/i18n"));
        break;
    }
}

} // namespace panel
