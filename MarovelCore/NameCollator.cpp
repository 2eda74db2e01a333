/*
 * Sets up a collator for name lists: numbers compared by value, case ignored, punctuation kept.
 * The default constructor takes its locale from Loc's language at that moment, so an existing
 * collator keeps the rules of the language it was made with.
 */
#include "NameCollator.h"

#include "Localization.h"

NameCollator::NameCollator()
    : NameCollator(interfaceLocale())
{
}

NameCollator::NameCollator(const QLocale &locale)
    : m_collator(locale)
{
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setIgnorePunctuation(false);
}

QLocale NameCollator::interfaceLocale()
{
    const QString language = Loc::shared().language();
    return QLocale(language == QLatin1String("en") ? QStringLiteral("en_US")
                                                   : QStringLiteral("zh_CN"));
}
