#pragma once
// The window's language: chosen once at start-up, before the window is built.

#include <QStringList>
#include <QStringView>
#include <optional>

namespace panel {

enum class Language { Chinese, English };

// The language a --lang value names: "zh" or "en"; nothing for any other value.
std::optional<Language> languageNamed(QStringView name);

// The language of the system's UI languages (QLocale::system().uiLanguages(), most wanted
// first): the first Chinese or English one; English for a list of languages none of which has a
// translation; Chinese, the language of the layout, for C, POSIX or none.
Language languageOfSystem(const QStringList& uiLanguages);

// The language of --lang when it was given (`option`), else the system's.
Language chosenLanguage(std::optional<Language> option);

// Installs the window's translation and Qt's own (the box buttons, the text boxes' menus) for
// `language`. Chinese is the source language: only Qt's texts need a translation. A translation
// that cannot be loaded is said on stderr; the window still comes, in part untranslated.
void useLanguage(Language language);

} // namespace panel
