// The launcher widgets over FLTK 1.3. Gadget coordinates are relative to the parent's client
// area; FLTK places widgets in window coordinates, so positions are translated here. Callbacks
// turn into framework events that run through the emit-event hook.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>

#include <algorithm>

#include "framework/event.h"
#include "framework/gui.h"
#include "framework/platform/system_driver.h"
#include "framework/platform/video.h"

// Per-gadget FLTK state hung off TGadget::impl. A null widget marks a gadget that has been torn
// down, and every accessor below then treats it as inert.
struct GadgetImpl {
  Fl_Widget* widget = nullptr;
  // One edge rule per side. The default keeps the left and top edges fixed and leaves the far
  // edges centred, which Relayout turns into keeping the width and height.
  int layout[4] = {EDGE_ALIGNED, EDGE_CENTERED, EDGE_ALIGNED, EDGE_CENTERED};  // left, right, top, bottom
  // Kept in the parent's client coordinates and updated by Relayout; Place converts them to FLTK's
  // terms.
  int x = 0, y = 0, w = 0, h = 0;  // last placement, relative to the parent's client area
  // Set from the panel style. Place adds it for the panel's descendants, and the client size
  // accessors subtract it.
  int client_dx = 0, client_dy = 0;  // a panel's client area inside its frame
  TGraphicsPtr graphics;           // a canvas's
};

namespace {

// Keeps FLTK's event loop turning while any window gadget exists: it is registered with the first
// window and unregistered with the last.
class FltkDriver : public SystemDriver {
 public:
  void Poll() override { Fl::check(); }
  bool Wait(int timeout_ms) override {
    // FLTK takes seconds, so 250 ms becomes 0.25; the call always reports false.
    Fl::wait(timeout_ms / 1000.0);
    return false;
  }
};

FltkDriver& Driver() {
  // Built once and held by pointer, so the same address reaches both register and unregister.
  static auto* d = new FltkDriver;
  return *d;
}
// Count of live window gadgets, raised in CreateWindowGadget and lowered in ~TGadget or
// CleanUpGadget.
int g_windows = 0;

// Attach stores the gadget's raw pointer as the widget's user data and Forget clears it, so a
// callback on a torn-down widget finds null.
TGadget* Owner(Fl_Widget* w) { return static_cast<TGadget*>(w->user_data()); }

void Emit(TGadget* g, int id, int data = 0, int x = 0, int y = 0) {
  // shared_from_this needs the gadget to be held by a shared pointer, which Attach's make_shared
  // provides.
  EmitEvent(std::make_shared<TEvent>(id, g->shared_from_this(), data, 0, x, y));
}

// Shared by buttons and combo boxes. A combo sends its newly selected index as the event data; a
// button sends 0.
void OnAction(Fl_Widget* w, void*) {
  TGadget* g = Owner(w);
  if (!g) return;
  const int data = g->kind == GADGET_COMBOBOX ? static_cast<Fl_Choice*>(w)->value() : 0;
  Emit(g, EVENT_GADGETACTION, data);
}

// Replaces FLTK's default hide-on-close, so closing only sends an event and the window stays until
// the program cleans it up.
void OnClose(Fl_Widget* w, void*) {
  if (TGadget* g = Owner(w)) Emit(g, EVENT_WINDOWCLOSE);
}

// Places a child after its parent's client area changed size, by the child's edge rules.
int Edge(int rule, int pos, int size, int old_total, int new_total, bool far_edge) {
  (void)size;
  // Example for a parent growing from 400 to 500: an aligned far edge at 380 keeps its 20-pixel
  // gap and moves to 480, and a relative edge at 100 scales to 125. The size argument is unused.
  switch (rule) {
    case EDGE_ALIGNED: return far_edge ? new_total - (old_total - pos) : pos;
    case EDGE_RELATIVE: return old_total > 0 ? pos * new_total / old_total : pos;
    default: return -1;  // centred: decided from the other edge
  }
}

void Place(TGadget& g);

// Recomputes each live child's box from its four edge rules after the parent's size changed, moves
// its widget, then recurses into panels.
void Relayout(TGadget& parent, int old_w, int old_h, int new_w, int new_h) {
  for (auto& child : parent.children) {
    GadgetImpl* c = child->impl.get();
    if (!c || !c->widget) continue;
    int l = Edge(c->layout[0], c->x, c->w, old_w, new_w, false);
    int r = Edge(c->layout[1], c->x + c->w, c->w, old_w, new_w, true);
    int t = Edge(c->layout[2], c->y, c->h, old_h, new_h, false);
    int b = Edge(c->layout[3], c->y + c->h, c->h, old_h, new_h, true);
    // Both sides centred: the child keeps its width and moves by half the growth. For example, x
    // 100 in a parent widening by 100 becomes 150.
    if (l < 0 && r < 0) l = c->x + (new_w - old_w) / 2, r = l + c->w;
    // Only one side centred: that side follows the other one at the old width.
    if (l < 0) l = r - c->w;
    if (r < 0) r = l + c->w;
    if (t < 0 && b < 0) t = c->y + (new_h - old_h) / 2, b = t + c->h;
    if (t < 0) t = b - c->h;
    if (b < 0) b = t + c->h;
    const int ow = c->w, oh = c->h;
    // Edges that cross give a zero size rather than a negative one.
    c->x = l, c->y = t, c->w = std::max(r - l, 0), c->h = std::max(b - t, 0);
    Place(*child);
    // A panel's children are laid out against the panel's own old and new size, which was read
    // before the overwrite.
    if (child->kind == GADGET_PANEL) Relayout(*child, ow, oh, c->w, c->h);
  }
}

class LauncherWindow : public Fl_Window {
 public:
  LauncherWindow(int x, int y, int w, int h, const char* t) : Fl_Window(x, y, w, h, t) {}
  void resize(int x, int y, int w, int h) override {
    // The old size and position must be read before the base resize overwrites them; moves arrive
    // through this method too.
    const int ow = this->w(), oh = this->h();
    const bool moved = x != this->x() || y != this->y();
    Fl_Widget::resize(x, y, w, h);  // children are placed by their layout rules, not by FLTK
    if (TGadget* g = Owner(this)) {
      if (ow != w || oh != h) {
        Relayout(*g, ow, oh, w, h);
        // The new size travels in the event's x and y fields, and a move sends the new position
        // the same way.
        Emit(g, EVENT_WINDOWSIZE, 0, w, h);
      }
      if (moved) Emit(g, EVENT_WINDOWMOVE, 0, x, y);
    }
  }
};

class Canvas : public Fl_Gl_Window {
 public:
  // Requests double buffering with depth, stencil and alpha planes. Buffer swapping is left to
  // CanvasSurface::Swap.
  Canvas(int x, int y, int w, int h) : Fl_Gl_Window(x, y, w, h) {
    mode(FL_RGB | FL_DOUBLE | FL_DEPTH | FL_STENCIL | FL_ALPHA);
  }
  // Drawing is the program's: it hears of the need through a paint event and flips itself.
  void draw() override {
    if (TGadget* g = Owner(this)) Emit(g, EVENT_GADGETPAINT);
  }
};

class CanvasSurface : public GraphicsSurface {
 public:
  explicit CanvasSurface(Canvas* c) : canvas_(c) {}
  bool MakeCurrent() override {
    // A canvas that is not shown is never made current; callers get false and must skip drawing.
    if (!canvas_->shown()) return false;
    canvas_->make_current();
    return true;
  }
  // The int argument is ignored.
  void Swap(int) override { canvas_->swap_buffers(); }
  int Width() const override { return canvas_->w(); }
  int Height() const override { return canvas_->h(); }

 private:
  Canvas* canvas_;
};

// The widget's position in FLTK terms: window coordinates, except directly in a window.
void Place(TGadget& g) {
  GadgetImpl* c = g.impl.get();
  int x = c->x, y = c->y;
  // Walks up through panels, adding each ancestor's position and client offset, and stops at a
  // window or a missing parent. For example, a button at 5,5 in a bordered panel at 10,20 lands at
  // 17,27.
  for (auto p = g.parent.lock(); p && p->kind != GADGET_WINDOW; p = p->parent.lock()) {
    x += p->impl->x + p->impl->client_dx;
    y += p->impl->y + p->impl->client_dy;
  }
  c->widget->resize(x, y, c->w, c->h);
}

// Wraps an already built widget in a new TGadget and links the two both ways. With a parent, it
// registers the gadget as a child and moves the widget into place; windows pass no parent and keep
// the position FLTK was given.
TGadgetPtr Attach(GadgetKind kind, Fl_Widget* w, const TGadgetPtr& parent, int x, int y, int width, int height) {
  auto g = std::make_shared<TGadget>(kind);
  g->impl = std::make_unique<GadgetImpl>();
  g->impl->widget = w;
  g->impl->x = x, g->impl->y = y, g->impl->w = width, g->impl->h = height;
  w->user_data(g.get());
  if (parent) {
    g->parent = parent;
    // The parent's children list holds an owning reference. CleanUpGadget drops it, leaving only
    // the caller's reference.
    parent->children.push_back(g);
    Place(*g);
  }
  return g;
}

// Starts a widget inside its parent; no object without a live parent that can hold widgets.
Fl_Group* Container(const TGadgetPtr& parent) {
  if (!parent || !parent->impl || !parent->impl->widget) return nullptr;
  if (parent->kind != GADGET_WINDOW && parent->kind != GADGET_PANEL) return nullptr;
  return static_cast<Fl_Group*>(parent->impl->widget);
}

// Works depth first over the gadget and all its descendants: it closes canvas graphics and unlinks
// widgets but deletes none. The null widget it leaves makes later calls and ~TGadget do nothing.
void Forget(TGadget& g) {
  for (auto& c : g.children) Forget(*c);
  if (g.impl) {
    if (g.impl->graphics) CloseGraphics(g.impl->graphics);
    if (g.impl->widget) g.impl->widget->user_data(nullptr);
    g.impl->widget = nullptr;
  }
}

// Null for anything but a live combo box, so the item functions act on combos only.
Fl_Choice* Combo(const TGadgetPtr& g) {
  return g && g->kind == GADGET_COMBOBOX && g->impl && g->impl->widget ? static_cast<Fl_Choice*>(g->impl->widget) : nullptr;
}

}  // namespace

TGadget::TGadget(GadgetKind k) : kind(k) {}

// Only windows free their widget here. Other widgets go with their FLTK group or through
// CleanUpGadget.
TGadget::~TGadget() {
  // A window nobody holds any more closes with its last reference.
  if (kind == GADGET_WINDOW && impl && impl->widget) {
    Fl_Widget* w = impl->widget;
    // Unlinking first means callbacks fired while the window is deleted find no owner.
    Forget(*this);
    delete w;
    if (--g_windows == 0) UnregisterSystemDriver(&Driver());
  }
}

TGadgetPtr GetDesktopGadget() {
  // The desktop has no widget, so layout and widget calls ignore it, and its size is the screen's.
  static auto* desktop = new TGadgetPtr(std::make_shared<TGadget>(GADGET_DESKTOP));
  return *desktop;
}

TGadgetPtr CreateWindowGadget(const std::string& title, int x, int y, int width, int height,
                              const TGadgetPtr& group, int style) {
  (void)group;
  // FLTK gets at least 1x1, while the gadget records the size as asked.
  auto* w = new LauncherWindow(x, y, std::max(width, 1), std::max(height, 1), nullptr);
  w->copy_label(title.c_str());
  w->end();
  w->callback(OnClose);
  // A fixed-size window gets equal minimum and maximum sizes; a resizable one gets only a 1x1
  // minimum.
  if (style & WINDOW_RESIZABLE) w->size_range(1, 1); else w->size_range(w->w(), w->h(), w->w(), w->h());
  if (!(style & WINDOW_TITLEBAR)) w->border(0);
  TGadgetPtr g = Attach(GADGET_WINDOW, w, nullptr, x, y, width, height);
  // The first window hooks FLTK into the system driver's polling.
  if (g_windows++ == 0) RegisterSystemDriver(&Driver());
  w->show();
  // Lets FLTK process the show before the caller continues.
  Fl::check();
  return g;
}

TGadgetPtr CreateCanvasGadget(int x, int y, int width, int height, const TGadgetPtr& group, int) {
  Fl_Group* parent = Container(group);
  if (!parent) return nullptr;
  // Built at the origin; Attach then moves it into place.
  auto* c = new Canvas(0, 0, std::max(width, 1), std::max(height, 1));
  c->end();
  parent->add(c);
  TGadgetPtr g = Attach(GADGET_CANVAS, c, group, x, y, width, height);
  // Forget closes this graphics when the gadget is torn down.
  g->impl->graphics = std::make_shared<TGraphics>(std::make_unique<CanvasSurface>(c), 0, 60, GRAPHICS_BACKBUFFER);
  Fl_Window* win = parent->as_window() ? parent->as_window() : parent->window();
  // A canvas added to a window that is already on screen is shown here.
  if (win && win->shown()) c->show();
  Fl::check();
  return g;
}

TGadgetPtr CreatePanelGadget(int x, int y, int width, int height, const TGadgetPtr& group, int style,
                             const std::string& title) {
  Fl_Group* parent = Container(group);
  if (!parent) return nullptr;
  auto* p = new Fl_Group(0, 0, std::max(width, 1), std::max(height, 1));
  p->end();
  p->box(style & PANEL_BORDER ? FL_ENGRAVED_FRAME : FL_NO_BOX);
  // Children may paint outside the panel's box.
  p->clip_children(0);
  if (style & PANEL_GROUP) {
    p->copy_label(title.c_str());
    p->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
    p->labelsize(12);
  }
  parent->add(p);
  TGadgetPtr g = Attach(GADGET_PANEL, p, group, x, y, width, height);
  // Example offsets: a bordered group panel gets 2 across and 16 down, a borderless group panel 0
  // and 16, and a plain bordered panel 2 and 2.
  g->impl->client_dx = style & PANEL_BORDER ? 2 : 0;
  g->impl->client_dy = style & PANEL_GROUP ? 16 : style & PANEL_BORDER ? 2 : 0;
  parent->redraw();
  return g;
}

TGadgetPtr CreateComboBoxGadget(int x, int y, int width, int height, const TGadgetPtr& group, int) {
  Fl_Group* parent = Container(group);
  if (!parent) return nullptr;
  auto* c = new Fl_Choice(0, 0, std::max(width, 1), std::max(height, 1));
  c->callback(OnAction);
  // OnAction fires on every change of selection.
  c->when(FL_WHEN_CHANGED);
  parent->add(c);
  parent->redraw();
  return Attach(GADGET_COMBOBOX, c, group, x, y, width, height);
}

TGadgetPtr CreateButtonGadget(const std::string& text, int x, int y, int width, int height,
                              const TGadgetPtr& group, int style) {
  Fl_Group* parent = Container(group);
  if (!parent) return nullptr;
  // BUTTON_OK gives a return button, which also fires on the Enter key.
  Fl_Button* b = style == BUTTON_OK ? new Fl_Return_Button(0, 0, std::max(width, 1), std::max(height, 1))
                                    : new Fl_Button(0, 0, std::max(width, 1), std::max(height, 1));
  b->copy_label(text.c_str());
  b->callback(OnAction);
  parent->add(b);
  parent->redraw();
  return Attach(GADGET_BUTTON, b, group, x, y, width, height);
}

int AddGadgetItem(const TGadgetPtr& gadget, const std::string& text, int, int, const std::string&, ObjectPtr extra) {
  Fl_Choice* c = Combo(gadget);
  if (!c) return -1;
  // Added under a plain placeholder, then named as it stands: menu labels would otherwise read
  // "/", "&" and "_" as menu syntax.
  const int index = c->add("item");
  c->replace(index, text.c_str());
  // Texts and extras are stored in step with the menu, index for index, so the lookups below need
  // no FLTK call.
  gadget->items.push_back(text);
  gadget->item_extras.push_back(std::move(extra));
  return index;
}

void SelectGadgetItem(const TGadgetPtr& gadget, int index) {
  // Fl_Choice::size counts the menu's terminator, so the bound admits -1 as well as each item
  // index.
  if (Fl_Choice* c = Combo(gadget); c && index >= -1 && index < c->size() - 1) c->value(index);
}

int SelectedGadgetItem(const TGadgetPtr& gadget) {
  Fl_Choice* c = Combo(gadget);
  return c ? c->value() : -1;
}

// Counts the stored texts, which only combos fill.
int CountGadgetItems(const TGadgetPtr& gadget) { return gadget ? static_cast<int>(gadget->items.size()) : 0; }

std::string GadgetItemText(const TGadgetPtr& gadget, int index) {
  if (!gadget || index < 0 || index >= static_cast<int>(gadget->items.size())) return {};
  return gadget->items[static_cast<size_t>(index)];
}

ObjectPtr GadgetItemExtra(const TGadgetPtr& gadget, int index) {
  if (!gadget || index < 0 || index >= static_cast<int>(gadget->item_extras.size())) return nullptr;
  return gadget->item_extras[static_cast<size_t>(index)];
}

// Only stores the rules; they take effect at the next resize of the parent.
void SetGadgetLayout(const TGadgetPtr& gadget, int left, int right, int top, int bottom) {
  if (!gadget || !gadget->impl) return;
  const int rules[4] = {left, right, top, bottom};
  std::copy(rules, rules + 4, gadget->impl->layout);
}

void ActivateGadget(const TGadgetPtr& gadget) {
  if (!gadget || !gadget->impl || !gadget->impl->widget) return;
  Fl_Widget* w = gadget->impl->widget;
  // A window is shown before focus is asked for.
  if (gadget->kind == GADGET_WINDOW) static_cast<Fl_Window*>(w)->show();
  w->take_focus();
}

void SetGadgetText(const TGadgetPtr& gadget, const std::string& text) {
  if (gadget && gadget->impl && gadget->impl->widget) gadget->impl->widget->copy_label(text.c_str());
}

std::string GadgetText(const TGadgetPtr& gadget) {
  // A widget without a label reads as empty text.
  if (!gadget || !gadget->impl || !gadget->impl->widget || !gadget->impl->widget->label()) return {};
  return gadget->impl->widget->label();
}

void RedrawGadget(const TGadgetPtr& gadget) {
  if (gadget && gadget->impl && gadget->impl->widget) gadget->impl->widget->redraw();
}

// Tears a gadget down at once, unlike ~TGadget, which waits for the last reference.
void CleanUpGadget(const TGadgetPtr& gadget) {
  if (!gadget || !gadget->impl || !gadget->impl->widget) return;
  Fl_Widget* w = gadget->impl->widget;
  // Unlinks the whole subtree first, so deleting widgets sends no callbacks into gadgets.
  Forget(*gadget);
  if (auto parent = gadget->parent.lock()) {
    auto& siblings = parent->children;
    // Drops the parent's reference; the caller's reference keeps the gadget alive meanwhile.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), gadget), siblings.end());
  }
  if (gadget->kind == GADGET_WINDOW) {
    w->hide();
    delete w;
    // Forget has already nulled the widget pointer, so ~TGadget will not delete it again.
    if (--g_windows == 0) UnregisterSystemDriver(&Driver());
  } else {
    // Detaching first keeps the group from holding a deleted child. Deleting a panel also deletes
    // its FLTK children, whose gadgets Forget already unlinked.
    if (Fl_Group* g = w->parent()) g->remove(w), g->redraw();
    delete w;
  }
  Fl::check();  // the window is gone from the screen before anything else opens
}

// Positions are the stored layout values; gadgets without impl read 0.
int GadgetX(const TGadgetPtr& g) { return g && g->impl ? g->impl->x : 0; }
int GadgetY(const TGadgetPtr& g) { return g && g->impl ? g->impl->y : 0; }
int GadgetWidth(const TGadgetPtr& g) {
  if (g && g->kind == GADGET_DESKTOP) return Fl::w();
  return g && g->impl ? g->impl->w : 0;
}
int GadgetHeight(const TGadgetPtr& g) {
  if (g && g->kind == GADGET_DESKTOP) return Fl::h();
  return g && g->impl ? g->impl->h : 0;
}

int GadgetClientWidth(const TGadgetPtr& g) {
  if (!g) return 0;
  if (g->kind == GADGET_DESKTOP) return Fl::w();
  if (!g->impl || !g->impl->widget) return 0;
  // Example: a bordered panel 200 wide has a client width of 196.
  return g->impl->widget->w() - 2 * g->impl->client_dx;
}

int GadgetClientHeight(const TGadgetPtr& g) {
  if (!g) return 0;
  if (g->kind == GADGET_DESKTOP) return Fl::h();
  if (!g->impl || !g->impl->widget) return 0;
  // Subtracts the top offset and one side offset: a bordered group panel 100 high gives 82, and a
  // plain bordered one gives 96.
  return g->impl->widget->h() - g->impl->client_dy - g->impl->client_dx;
}

TGraphicsPtr GetCanvasGraphics(const TGadgetPtr& canvas) {
  if (!canvas || canvas->kind != GADGET_CANVAS || !canvas->impl) return nullptr;
  return canvas->impl->graphics;
}

void InitGuiModule() {
  InitRuntimeModule();
  InitEventQueueModule();
}

void InitWin32GuiModule() { InitGuiModule(); }
