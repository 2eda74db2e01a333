/*
 * Lays out the batch rename sheet and hands its rule to the naming model. The constructor stacks a
 * title, a wrapped subtitle, a two-column grid of labelled fields with a sequence checkbox, and a
 * cancel/generate button row in SheetLayout's column. All texts are set in retranslate(), which is
 * registered with Kit::retranslate so they follow the interface language. Neither button closes
 * the dialog itself: both clear the window's showBatchRename flag, which the SheetPresenter set up
 * in BatchRenameSheet::add watches. generate() first passes the four values to applyBatchRule.
 */
#include "BatchRenameSheet.h"

#include "BrowserState.h"
#include "Localization.h"
#include "SheetLayout.h"
#include "kit/SheetPresenter.h"
#include "kit/Style.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Width shared by the subtitle and the field grid so that their edges line up; retranslate() also
// measures the subtitle's height at this width.
constexpr int gridWidth = 360;
// Minimum width of each field label, so the three right-aligned labels end on one column edge.
constexpr int labelWidth = 60;

// An empty right-aligned label; its text comes later from retranslate().
QLabel *fieldLabel(QWidget *parent)
{
    QLabel *label = Kit::plainLabel({}, parent);
    label->setMinimumWidth(labelWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLineEdit *field(const QString &objectName, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    return edit;
}

} // namespace

BatchRenameDialog::BatchRenameDialog(BrowserState &state, QWidget *parent)
    : QDialog(parent),
      m_state(state),
      m_title(Kit::plainLabel({}, this)),
      m_subtitle(Kit::plainLabel({}, this)),
      m_findLabel(fieldLabel(this)),
      m_replaceLabel(fieldLabel(this)),
      m_prefixLabel(fieldLabel(this)),
      m_find(field(QStringLiteral("findField"), this)),
      m_replace(field(QStringLiteral("replaceField"), this)),
      m_prefix(field(QStringLiteral("prefixField"), this)),
      m_addSeq(new QCheckBox(this)),
      m_cancel(new QPushButton(this)),
      m_generate(new QPushButton(this))
{
    setObjectName(QStringLiteral("batchRenameSheet"));
    // Window-modal: it blocks only the window it is shown over.
    setWindowModality(Qt::WindowModal);

    QVBoxLayout *column = SheetLayout::column(this);

    Kit::setTextRole(m_title, Kit::TextRole::headline);
    column->addWidget(m_title);
    m_subtitle->setWordWrap(true);
    m_subtitle->setFixedWidth(gridWidth);
    Kit::setTextRole(m_subtitle, Kit::TextRole::caption);
    Kit::setTextLevel(m_subtitle, Kit::Level::secondary);
    column->addWidget(m_subtitle);

    auto *gridBox = new QWidget(this);
    gridBox->setFixedWidth(gridWidth);
    auto *grid = new QGridLayout(gridBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    // Only the field column stretches; the labels keep their minimum width.
    grid->setColumnStretch(1, 1);
    grid->addWidget(m_findLabel, 0, 0);
    grid->addWidget(m_find, 0, 1);
    grid->addWidget(m_replaceLabel, 1, 0);
    grid->addWidget(m_replace, 1, 1);
    grid->addWidget(m_prefixLabel, 2, 0);
    grid->addWidget(m_prefix, 2, 1);
    m_addSeq->setObjectName(QStringLiteral("addSeqToggle"));
    // Placed in the field column with no label, so it lines up under the text fields.
    grid->addWidget(m_addSeq, 3, 1);
    column->addWidget(gridBox);

    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_generate->setObjectName(QStringLiteral("generateButton"));
    column->addLayout(SheetLayout::buttonRow(m_cancel, m_generate));

    // Cancel clears the flag instead of rejecting; the presenter, which shows the sheet only while
    // the flag is set, takes it down.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_state.sheets().setShowBatchRename(false); });
    connect(m_generate, &QPushButton::clicked, this, &BatchRenameDialog::generate);

    Kit::retranslate(this, [this] { retranslate(); });
    m_find->setFocus();
}

void BatchRenameDialog::retranslate()
{
    setWindowTitle(L("批量改名规则"));
    m_title->setText(L("批量改名规则"));
    m_subtitle->setText(L("对当前文件夹的文件生成建议，应用前可逐个编辑/取消。"));
    m_findLabel->setText(L("查找"));
    m_replaceLabel->setText(L("替换为"));
    m_prefixLabel->setText(L("前缀"));
    m_find->setPlaceholderText(L("要替换的文字"));
    m_replace->setPlaceholderText(L("替换成"));
    m_prefix->setPlaceholderText(L("加在最前"));
    // Fixed after the new text is set, to the text's wrapped height at gridWidth, so the whole
    // subtitle fits in whatever language is shown.
    m_subtitle->setFixedHeight(m_subtitle->heightForWidth(gridWidth));
    m_addSeq->setText(L("追加序号 _001 _002"));
    m_cancel->setText(L("取消"));
    m_generate->setText(L("生成建议"));
    // The accessible names copy the labels' texts just set above, so these lines must follow those
    // setText calls.
    m_find->setAccessibleName(m_findLabel->text());
    m_replace->setAccessibleName(m_replaceLabel->text());
    m_prefix->setAccessibleName(m_prefixLabel->text());
}

void BatchRenameDialog::generate()
{
    // The texts go over untrimmed, exactly as typed, together with the checkbox state.
    m_state.naming().applyBatchRule(m_find->text(), m_replace->text(), m_prefix->text(), m_addSeq->isChecked());
    m_state.sheets().setShowBatchRename(false);
}

namespace BatchRenameSheet {

void add(SheetPresenter &sheets, BrowserState &state)
{
    // Reads, sets and watches the window's showBatchRename flag. The factory makes a fresh dialog
    // for each showing and captures `state` by reference.
    const SheetPresenter::Flag flag{&WindowSheets::showBatchRename, &WindowSheets::setShowBatchRename, &WindowSheets::showBatchRenameChanged};
    sheets.add(flag, [&state](QWidget *parent) { return new BatchRenameDialog(state, parent); });
}

} // namespace BatchRenameSheet
