/*
 * Factory for the settings store over the user's preferences.
 */
#include "IniFile.h"

#include "IniFilePreferences.h"

std::unique_ptr<TCustomIniFile> CreateIniFile(const QString& /*unused*/)
{
    return TXplatIniFileImpl::Create<TIniFilePreferences>(QString());
}
