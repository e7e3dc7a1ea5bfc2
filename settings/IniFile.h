#pragma once
#include <memory>

#include "CustomIniFile.h"
#include "SettingsErrors.h"

// The platform-neutral layer of the settings store.
class TXplatIniFile : public TCustomIniFile {
public:
    using TCustomIniFile::TCustomIniFile;
};

class TXplatIniFileImpl : public TXplatIniFile {
public:
    // Builds a store and then runs its Init, which binds it to its storage
    // (a constructor cannot reach the derived class's Init).
    template <class Store>
    static std::unique_ptr<Store> Create(const QString& iFileName)
    {
        std::unique_ptr<Store> store(new Store(iFileName));
        store->Init();
        return store;
    }

protected:
    using TXplatIniFile::TXplatIniFile;
    virtual void Init() {}
};

// Makes the program's settings store over the user's preferences. The
// argument is not used: the store has no file of its own.
std::unique_ptr<TCustomIniFile> CreateIniFile(const QString& unused);
