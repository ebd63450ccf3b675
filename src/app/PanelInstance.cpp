/*
 * Owns the panel model and the preferences window, and routes the model's preferences request to
 * that window. load hands the model to a view as an initial property before setting the source, so
 * the QML has it when first built. It also tells the model each time that view becomes visible.
 */
#include "PanelInstance.h"

#include "PreferencesWindowHost.h"
#include "QmlSetup.h"

#include "panel/PanelModel.h"

#include <QQuickView>

// A null model is replaced by a default-constructed one.
PanelInstance::PanelInstance(QQmlEngine* engine, std::unique_ptr<PanelModel> model, QObject* parent)
    : QObject(parent), m_model(model ? std::move(model) : std::make_unique<PanelModel>()),
      m_preferences(std::make_unique<PreferencesWindowHost>(engine)) {
    connect(m_model.get(), &PanelModel::preferencesRequested, m_preferences.get(), &PreferencesWindowHost::open);
}

PanelInstance::~PanelInstance() = default;

void PanelInstance::load(QQuickView& view) {
    view.setInitialProperties({{QStringLiteral("panel"), QVariant::fromValue<QObject*>(m_model.get())}});
    view.setSource(QmlSetup::menuBarPanelSource());
    connect(&view, &QWindow::visibleChanged, m_model.get(), [model = m_model.get()](bool visible) {
        if (visible)
            model->panelAppeared();
    });
}
