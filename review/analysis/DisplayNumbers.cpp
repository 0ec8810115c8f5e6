#include "review/analysis/DisplayNumbers.h"

#include "platform/core/RtlText.h"
#include "shell/Paths.h"
#include "shell/options/Options.h"

namespace pulvex {

QString DisplayDecimal(QString dotText)
{
    if (DecimalSeparator != u'.')
        dotText.replace(u'.', DecimalSeparator);
    return dotText;
}

QString DisplayShortText(float x)
{
    return DisplayDecimal(FloatToShortText(x));
}

QString DisplayFixed(double x, int decimals)
{
    return DisplayDecimal(FormatFixed(x, decimals));
}

QLocale DisplayLocale()
{
    QLocale locale =
        DecimalSeparator == u',' ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace pulvex
