#include "views/views.h"

#include "app/view.h"
#include "views/trend_view.h"

namespace {
// Stands in for a view that is not built yet: an empty page.
class CPlaceholderView : public CView {
public:
    CPlaceholderView() { setAutoFillBackground(true); }
};
} // namespace

CView* CreateTrendView()
{
    return new CTZ418TrendView;
}
CView* CreateTableView()
{
    return new CPlaceholderView;
}
