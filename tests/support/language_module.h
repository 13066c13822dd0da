// The real language library of the build, loaded and installed for a test
// while the object lives. The test target defines ZR_RSTRS_MODULE, the
// library's path.
#pragma once

#include <gtest/gtest.h>

#include <QLibrary>
#include <QString>

#include "ui/resource_module.h"

namespace testsupport {

class LanguageModule {
  public:
    LanguageModule() {
        EXPECT_TRUE(m_module.load()) << m_module.errorString().toStdString();
        ui::SetResourcePrefix(QStringLiteral(":/rstrs"));
    }
    ~LanguageModule() {
        ui::SetResourcePrefix({});
        m_module.unload();
    }
    LanguageModule(const LanguageModule&) = delete;
    LanguageModule& operator=(const LanguageModule&) = delete;

  private:
    QLibrary m_module{QStringLiteral(ZR_RSTRS_MODULE)};
};

}  // namespace testsupport
