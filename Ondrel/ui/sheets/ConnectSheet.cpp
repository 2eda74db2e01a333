/*
 * Builds the connect-to-server sheet and passes what the user typed to Places::connectToServer.
 * The constructor adds a title, an explanation, one button per scheme prefix, the address, user
 * and password fields, the remembered servers from Defaults when there are any, and cancel/connect
 * buttons. Scheme buttons rewrite the address through withScheme(), and recent rows copy their
 * address into the field. connectNow() submits at most once per sheet, guarded by m_submitted, and
 * then clears the showConnectServer flag. done() empties the password field on any close.
 */
#include "ConnectSheet.h"

#include "BrowserState.h"
#include "Defaults.h"
#include "Localization.h"
#include "SheetLayout.h"
#include "kit/SheetPresenter.h"
#include "kit/Style.h"
#include "kit/Widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The width of each field, the explanation and each recent row, and the width at which the
// explanation's height is measured.
constexpr int fieldWidth = 400;
// At most this many remembered servers are listed; recentShown() stops at it.
constexpr int recentsShown = 5;

// Spaces and tabs at either end only, as the enabling rule of "连接" reads the field.
bool isBlank(const QString &text)
{
    // Empty text has no characters, so it counts as blank and "连接" starts disabled. Any character
    // other than a space or a tab, a newline included, makes the text non-blank.
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

QPushButton *button(const QString &objectName, QWidget *parent)
{
    auto *push = new QPushButton(parent);
    push->setObjectName(objectName);
    // Turns off auto-default, so focusing a button does not make it the dialog's default.
    push->setAutoDefault(false);
    return push;
}

} // namespace

const QStringList &ConnectServerDialog::schemes()
{
    // The order here is the order of the buttons. Each entry ends in "://", which the button title
    // drops.
    static const QStringList list{QStringLiteral("smb://"),   QStringLiteral("afp://"), QStringLiteral("https://"),
                                  QStringLiteral("ftp://"),   QStringLiteral("nfs://"), QStringLiteral("sftp://")};
    return list;
}

QString ConnectServerDialog::withScheme(const QString &address, const QString &prefix)
{
    const qsizetype at = address.lastIndexOf(QLatin1String("://"));
    return prefix + (at < 0 ? address : address.mid(at + 3));
}

QStringList ConnectServerDialog::recentShown()
{
    QStringList shown;
    // Keeps the stored order, so the first five entries are the ones shown.
    for (const QString &entry : Defaults::shared().stringList(QStringLiteral("recentServers"))) {
        // Checked before each append, so once five entries are taken, the sixth and later are
        // never read.
        if (shown.size() == recentsShown)
            break;
        // Entries stored by earlier versions may carry a password: never show it.
        shown << Places::withoutPassword(entry);
    }
    return shown;
}

ConnectServerDialog::ConnectServerDialog(BrowserState &state, QWidget *parent)
    : QDialog(parent),
      m_state(state),
      m_title(Kit::plainLabel({}, this)),
      m_explanation(Kit::plainLabel({}, this)),
      m_address(new QLineEdit(this)),
      m_user(new QLineEdit(this)),
      m_password(new QLineEdit(this)),
      m_cancel(button(QStringLiteral("cancelButton"), this)),
      m_connect(button(QStringLiteral("connectButton"), this))
{
    setObjectName(QStringLiteral("connectServerSheet"));
    setWindowModality(Qt::WindowModal);

    QVBoxLayout *column = SheetLayout::column(this);

    Kit::setTextRole(m_title, Kit::TextRole::headline);
    column->addWidget(m_title);

    m_explanation->setObjectName(QStringLiteral("connectExplanation"));
    m_explanation->setWordWrap(true);
    m_explanation->setFixedWidth(fieldWidth);
    Kit::setTextRole(m_explanation, Kit::TextRole::caption);
    Kit::setTextLevel(m_explanation, Kit::Level::secondary);
    column->addWidget(m_explanation);

    auto *schemeRow = new QHBoxLayout;
    schemeRow->setSpacing(6);
    for (const QString &prefix : schemes()) {
        const QString title = prefix.chopped(3);
        // A small bordered button as wide as its title.
        auto *scheme = new QToolButton(this);
        scheme->setObjectName(QStringLiteral("scheme-") + title);
        scheme->setText(title);
        scheme->setFont(Kit::font(Kit::TextRole::callout));
        Kit::name(scheme, title);
        // Replaces only the scheme and keeps host and path, then returns focus to the address so
        // typing can go on.
        connect(scheme, &QToolButton::clicked, this, [this, prefix] {
            m_address->setText(withScheme(m_address->text(), prefix));
            m_address->setFocus();
        });
        schemeRow->addWidget(scheme);
    }
    schemeRow->addStretch(1);
    column->addLayout(schemeRow);

    m_address->setObjectName(QStringLiteral("serverAddress"));
    m_user->setObjectName(QStringLiteral("serverUser"));
    m_password->setObjectName(QStringLiteral("serverPassword"));
    // The text is masked on screen; it is still held in the widget until done() clears it.
    m_password->setEchoMode(QLineEdit::Password);
    for (QLineEdit *field : {m_address, m_user, m_password}) {
        field->setFixedWidth(fieldWidth);
        column->addWidget(field);
    }

    // Placed before the button row, so the recents sit between the fields and the buttons; it adds
    // nothing when no server is remembered.
    buildRecents(column);

    column->addLayout(SheetLayout::buttonRow(m_cancel, m_connect));

    // Re-checked on every edit, including those that scheme and recent buttons make through
    // setText.
    connect(m_address, &QLineEdit::textChanged, this, &ConnectServerDialog::updateConnectEnabled);
    // Return in the address field connects even while "连接" is disabled.
    connect(m_address, &QLineEdit::returnPressed, this, &ConnectServerDialog::connectNow);
    connect(m_connect, &QPushButton::clicked, this, &ConnectServerDialog::connectNow);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_state.sheets().setShowConnectServer(false); });

    Kit::retranslate(this, [this] { retranslate(); });
    // Sets the starting state for the empty address, because textChanged has not fired yet.
    updateConnectEnabled();
    m_address->setFocus();
}

void ConnectServerDialog::buildRecents(QVBoxLayout *column)
{
    const QStringList recents = recentShown();
    // m_recentTitle stays null in this case, and retranslate() checks for that before setting its
    // text.
    if (recents.isEmpty())
        return;
    m_recentTitle = Kit::plainLabel({}, this);
    m_recentTitle->setObjectName(QStringLiteral("recentTitle"));
    Kit::setTextRole(m_recentTitle, Kit::TextRole::caption);
    Kit::setTextLevel(m_recentTitle, Kit::Level::secondary);
    column->addWidget(m_recentTitle);
    for (int i = 0; i < recents.size(); ++i) {
        const QString address = recents.at(i);
        QToolButton *row = Kit::plainButton(this);
        // Rows are named by position: recentServer0 is the first stored entry shown.
        row->setObjectName(QStringLiteral("recentServer%1").arg(i));
        Kit::name(row, address);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(2, 2, 2, 2);
        line->setSpacing(6);
        auto *clock = new Kit::SymbolView(QStringLiteral("clock"), 12, row);
        Kit::setTextLevel(clock, Kit::Level::secondary);
        auto *text = new Kit::ElidingLabel(address, row);
        text->setObjectName(QStringLiteral("recentAddress"));
        text->setElideMode(Qt::ElideMiddle);
        Kit::setTextLevel(text, Kit::Level::secondary);
        line->addWidget(clock);
        line->addWidget(text, 1);
        // Fixed to the field width, and to the text's height plus the 2-pixel top and bottom
        // margins, 4 in all.
        row->setFixedSize(fieldWidth, text->sizeHint().height() + 4);
        // Only fills the address; the user still connects with "连接" or Return.
        connect(row, &QToolButton::clicked, this, [this, address] { m_address->setText(address); });
        column->addWidget(row);
    }
}

void ConnectServerDialog::retranslate()
{
    setWindowTitle(L("连接服务器"));
    m_title->setText(L("连接服务器"));
    m_explanation->setText(L("SMB / AFP / NFS / FTP / SFTP / WebDAV 都由系统（GVfs）挂载——密码只交给挂载，Marovel 只记住地址。挂上后直接在这里整理。"));
    m_address->setPlaceholderText(L("smb://nas.example/共享"));
    m_user->setPlaceholderText(L("用户名（可选）"));
    m_password->setPlaceholderText(L("密码"));
    if (m_recentTitle)
        m_recentTitle->setText(L("最近"));
    m_cancel->setText(L("取消"));
    m_connect->setText(L("连接"));
    // The accessible names follow the placeholders, so this loop must run after they are set.
    for (QLineEdit *field : {m_address, m_user, m_password})
        Kit::name(field, field->placeholderText());
    // The whole explanation, wrapped at the fixed width (the fixed-size layout would
    // otherwise give it the height of a guess).
    m_explanation->setFixedHeight(m_explanation->heightForWidth(fieldWidth));
}

void ConnectServerDialog::updateConnectEnabled()
{
    m_connect->setEnabled(!isBlank(m_address->text()));
}

void ConnectServerDialog::connectNow()
{
    // The first call sets the flag and goes on; any later call returns at once. Nothing here
    // clears the flag, so the sheet submits only once.
    if (std::exchange(m_submitted, true))
        return;
    // Empty fields are absent, not empty texts.
    const QString user = m_user->text().isEmpty() ? QString() : m_user->text();
    const QString password = m_password->text().isEmpty() ? QString() : m_password->text();
    // The address is passed as typed, without trimming.
    m_state.places().connectToServer(m_address->text(), user, password);
    m_state.sheets().setShowConnectServer(false);
}

void ConnectServerDialog::done(int result)
{
    // Runs for accept, reject and any other close, so the typed password is not kept in the widget
    // once the sheet closes.
    m_password->clear();
    QDialog::done(result);
}

namespace ConnectSheet {

void add(SheetPresenter &sheets, BrowserState &state)
{
    // Reads, sets and watches the window's showConnectServer flag. Each showing gets a fresh
    // dialog, so the recents are read again each time.
    const SheetPresenter::Flag flag{&WindowSheets::showConnectServer, &WindowSheets::setShowConnectServer, &WindowSheets::showConnectServerChanged};
    sheets.add(flag, [&state](QWidget *parent) { return new ConnectServerDialog(state, parent); });
}

} // namespace ConnectSheet
