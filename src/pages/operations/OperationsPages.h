#pragma once

#include "pages/environment/PageEnvironment.h"
#include "pages/environment/PlaceholderPage.h"

namespace olvane::pages {

// Not built yet: each page shows its title band and says it is not available.

class GatewayReviewView : public PlaceholderPage
{
public:
    explicit GatewayReviewView(const PageEnvironment &environment, QWidget *parent = nullptr);
};

class WorkerHealthView : public PlaceholderPage
{
public:
    explicit WorkerHealthView(const PageEnvironment &environment, QWidget *parent = nullptr);
};

class ModelManagerView : public PlaceholderPage
{
public:
    explicit ModelManagerView(const PageEnvironment &environment, QWidget *parent = nullptr);
};

} // namespace olvane::pages
