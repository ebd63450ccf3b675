#pragma once

#include "panel/PanelModel.h"

#include <QObject>

#include <memory>

class PreferencesWindowHost;
class QQmlEngine;
class QQuickView;

// The panel of the process: one model (one detector, ledger and engine) and one preferences window. The popup
// and the Control Center window both show this one, so whichever the user opens shows the upload that runs.
class PanelInstance : public QObject {
    Q_OBJECT

public:
    // model: null for one over the application's own services.
    PanelInstance(QQmlEngine* engine, std::unique_ptr<PanelModel> model = {}, QObject* parent = nullptr);
    ~PanelInstance() override;

    PanelModel& model() const { return *m_model; }
    PreferencesWindowHost& preferences() const { return *m_preferences; }

    // Loads the panel layout into the view, bound to this model; the first time a view shows, the panel scans.
    void load(QQuickView& view);

private:
    std::unique_ptr<PanelModel> m_model;
    std::unique_ptr<PreferencesWindowHost> m_preferences;
};
