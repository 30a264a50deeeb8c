// The application object of Tandrel: start-up and shut-down, the document templates, and the
// commands New Data Capture, user manual and About.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class CMultiDocTemplate;
class CResourceLibrary;

class CTZ418App {
public:
    // Runs ClearAllData, so the recording stores are empty before main runs.
    CTZ418App();
    ~CTZ418App();
    CTZ418App(const CTZ418App&) = delete;
    CTZ418App& operator=(const CTZ418App&) = delete;

    // The start-up sequence; false ends the program (ExitInstance still has to run).
    // arguments: the command line after the program name (parsed, and ignored).
    bool InitInstance(const QStringList& arguments = {});
    // The shut-down sequence; returns the process exit code.
    int ExitInstance();

    void OnNewDataCapture(); // command 57600
    void OnHelpManual(); // command 57670
    void OnAppAbout(); // command 57664

    // Empties the current recording, the per-ID device store and the per-ID state table.
    void ClearAllData();

    // The program folder with its trailing '/': the executable's folder unless set explicitly.
    QString ProgramFolder() const;
    void SetProgramFolder(const QString& folder);

    // The document templates in registration order: trend view first, table view last.
    CMultiDocTemplate* GetFirstDocTemplate() const;
    CMultiDocTemplate* GetLastDocTemplate() const;
    // Closes every open document of every template without asking.
    void CloseAllDocuments();

    // Makes library the resource handle in force and frees the one held before.
    void SetResourceLibrary(std::shared_ptr<const CResourceLibrary> library);

    int m_nLcid = 0; // LCID of the resource library in force
    int m_bCaptureBusy = 0; // nonzero while OnNewDataCapture runs the capture dialog
    std::string m_szSavedLocale; // C locale name taken at start-up, restored at exit
    std::shared_ptr<const CResourceLibrary> m_hResourceDll; // the resource library in force
    CMainFrame* m_pMainWnd = nullptr; // owned by the application once created

private:
    void CreateDocTemplates();
    bool CreateMainFrame();

    QString m_strProgramFolder;
    std::vector<std::unique_ptr<CMultiDocTemplate>> m_docTemplates;
    std::unique_ptr<CMainFrame> m_mainFrame;
};

extern CTZ418App theApp;

// LCID of the system's user-interface language: 1033, 1036 or 2052 by QLocale::system(), else 1033.
int SystemDefaultUILanguage();
// Runs the New Data Capture dialog (CDlgChooseType) modally with no parent; its result is not
// looked at. Both New Data Capture and Find bluetooth radio open the dialog through here.
void RunCaptureDialog();
// Test seam: replaces what RunCaptureDialog runs; an empty runner restores the real dialog.
void SetCaptureDialogRunner(std::function<void()> runner);
