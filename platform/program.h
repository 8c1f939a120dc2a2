// What every program does first: install the real services and speak Japanese in Qt's own
// dialogs too.
#ifndef PLATFORM_PROGRAM_H
#define PLATFORM_PROGRAM_H

class QCoreApplication;

namespace plat {

void InstallRealServices();
// Loads Qt's Japanese translation when it is installed; false when it is not.
bool LoadJapaneseTranslation(QCoreApplication& app);

}  // namespace plat

#endif
