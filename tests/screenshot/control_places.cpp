// Where the window's controls are, for the numbered picture of the README:
//   control_places [--lang zh|en] NAME...   ->  "window W H", then "NAME LEFT TOP WIDTH HEIGHT"
// a control in the window's own pixels. The controls are found by their names, as the window
// builds them in that language (a caption's width follows its text).

#include "panel/language.h"
#include "panel/ui/controls.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QStringList names = QApplication::arguments().mid(1);
    if (names.value(0) == u"--lang") {
        const std::optional<panel::Language> language = panel::languageNamed(names.value(1));
        if (!language) {
            std::fprintf(stderr, "control_places: --lang takes zh or en\n");
            return 2;
        }
        panel::useLanguage(*language);
        names = names.mid(2);
    }
    QWidget form;
    panel::ui::buildControls(&form);
    std::printf("window %d %d\n", form.width(), form.height());
    int missing = 0;
    for (const QString& name : names) {
        const QWidget* w = form.findChild<QWidget*>(name);
        if (w == nullptr) {
            std::fprintf(stderr, "control_places: no control named %s\n", qPrintable(name));
            ++missing;
            continue;
        }
        const QPoint at = w->mapTo(&form, QPoint(0, 0));
        std::printf("%s %d %d %d %d\n", qPrintable(name), at.x(), at.y(), w->width(), w->height());
    }
    return missing == 0 ? 0 : 1;
}
