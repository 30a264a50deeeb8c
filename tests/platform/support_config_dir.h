// Gives each test its own configuration folder, so every test starts without a registry database.
#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

class FreshConfigDir : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        m_previous = previous ? previous : "";
        setenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override { setenv("XDG_CONFIG_HOME", m_previous.c_str(), 1); }

    std::string ConfigPath() const { return m_dir.path().toStdString(); }

private:
    QTemporaryDir m_dir;
    std::string m_previous;
};
