#pragma once

#include "pages/graph/GraphParams.h"
#include "ui/Binding.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QVBoxLayout;

namespace olvane::ui {
class ReadingText;
class ZelButton;
class ZelLabel;
class AsyncButton;
} // namespace olvane::ui

namespace olvane::pages {

class KnowledgeGalaxyState;

// The graph page's control column: title, search, the settings groups, the path finder and the
// legend. It keeps nothing of its own: every control reads and writes the page state, and the
// column follows the state's changes in place.
class GraphSidebar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int columnWidth = 248;

    explicit GraphSidebar(KnowledgeGalaxyState *state, QWidget *parent = nullptr);

    // Shown parts, for tests.
    QWidget *relationRow() const { return m_relationRow; }
    QComboBox *fromPicker() const { return m_fromPicker; }
    QComboBox *toPicker() const { return m_toPicker; }
    ui::ZelButton *findPathButton() const { return m_findPath; }
    ui::AsyncButton *reloadButton() const { return m_reload; }
    // The path found, shown whole; and the line that says there is none.
    ui::ReadingText *pathAnswer() const { return m_pathAnswer; }
    ui::ZelLabel *noPathLine() const { return m_noPath; }
    // The answer of the last search as shown; empty before the first.
    QString pathAnswerShown() const;
    ui::ZelLabel *maxMemoriesValue() const { return m_maxNodesValue; }

    // The text of a slider's value ("%.2f").
    static QString sliderText(double value);
    // An option of a filter as shown: the empty one reads "All".
    static QString optionText(const QString &value);

private:
    template <typename T>
    ui::Binding<T> paramBinding(T GraphParams::*field);
    QWidget *group(const QString &title, QVBoxLayout **rows);
    void addSlider(QVBoxLayout *rows, const QString &label, double GraphParams::*field, double lower, double upper);
    void addToggle(QVBoxLayout *rows, const QString &label, bool GraphParams::*field);
    QWidget *filterPicker(const QString &label, QString GraphParams::*field, const QStringList &options);
    QComboBox *entityPicker(QVBoxLayout *rows, const QString &label, bool from);
    void refresh();
    void refreshRelationRow();
    void refreshPickers();
    void syncPicker(QComboBox *picker, const QString &id);

    QPointer<KnowledgeGalaxyState> m_state;
    ui::Notifier m_notifier;
    QList<std::function<void()>> m_followers;
    QVBoxLayout *m_filters = nullptr;
    QWidget *m_relationRow = nullptr;
    QStringList m_relationOptionsShown;
    ui::ZelLabel *m_maxNodesValue = nullptr;
    ui::AsyncButton *m_reload = nullptr;
    QComboBox *m_fromPicker = nullptr;
    QComboBox *m_toPicker = nullptr;
    int m_pickerRevision = -1;
    ui::ZelButton *m_findPath = nullptr;
    ui::ReadingText *m_pathAnswer = nullptr;
    ui::ZelLabel *m_noPath = nullptr;
};

} // namespace olvane::pages
