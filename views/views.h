// The views the two document templates create: the trend view first, the table view last.
#pragma once

class CView;

CView* CreateTrendView();
CView* CreateTableView();
