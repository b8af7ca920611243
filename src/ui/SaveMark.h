#pragma once

#include <QString>
#include <QWidget>

namespace olvane::ui {

class SymbolImage;
class ZelLabel;

// Where a form tells how its last save ended: a green "✓ Saved" for a while, or an amber warning
// that stays (a credential kept for this session only). Hidden while there is neither.
class SaveMark : public QWidget
{
    Q_OBJECT
public:
    explicit SaveMark(const QString &savedText = QStringLiteral("Saved"), QWidget *parent = nullptr);

    // A warning wins over the confirmation.
    void setState(bool saved, const QString &warning);
    bool isWarning() const { return m_warning; }
    QString text() const;

private:
    QString m_savedText;
    SymbolImage *m_symbol;
    ZelLabel *m_text;
    bool m_warning = false;
};

} // namespace olvane::ui
