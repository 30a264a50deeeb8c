#include "views/views.h"

#include "views/table_view.h"
#include "views/trend_view.h"

CView* CreateTrendView()
{
    return new CTZ418TrendView;
}
CView* CreateTableView()
{
    return new CTZ418TableView;
}
