#pragma once

#include <QDate>
#include <QString>

namespace zg {

/// The process-wide state every form reads: who is logged in, which account
/// set is open with its options, and the working date. Replaced field by
/// field when the account set or the operator changes.
struct AppContext
{
    QString OperatorCode;
    QString OperatorName;

    int AccSetID = 0;
    QString AccSetName;
    QString DBName;
    QString SQLPath;
    bool IsPos = false;

    int AccountStatus = 0;
    bool Preview = false;
    int GetPrice = 3;
    bool NegStock = false;
    bool SeleStore = false;
    bool BuyDispCPrice = false;

    QDate WorkDate;   ///< the server's date, read once at start-up
    QString ImeName;
};


/// The one instance of the running program.
AppContext &appContext();

} // namespace zg
