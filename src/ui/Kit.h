#pragma once

// The design system in one include. What pages use:
//
//   Colours and type   ZEL::ink, ZEL::bgPage, ... (ZelToken, resolved per widget), ZEL::isDark(widget),
//                      ZEL::spaceColor / memoryTypeColor / memoryTypeHex, ZEL::textLabel(), systemFont(pt, weight),
//                      ZELFonts::brand(pt), Appearance::instance().setOverride(), ZelLabel (token-coloured label)
//   Symbols            Symbols::paint / pixmap / contains, SymbolImage (a tinted symbol widget)
//   Values             State<T> (page-owned value) and Binding<T> (what controls read and write)
//   Buttons            ZelButton(text, [symbol,] ZELPrimary{size} | ZELSecondary | ZELGhost{size, tint} | ZELDanger),
//                      ZELIconButton, AsyncButton (QCoro action, spinner, "Error" alert)
//   Inputs             ZELToggle, ZELCheck, ZELSlider, ZELStepper, ZELSegmented<T>, ZELSelect<T> / makeSelect,
//                      zelField(lineEdit, compact), ZELSearchField
//   Presenting         installOverlayAndModalHosts(windowContent), zelModal(presenter, Binding<bool>, maxWidth, panel),
//                      zelModal<Item>(presenter, Binding<std::optional<Item>>, maxWidth, panel), zelDismiss(widget),
//                      zelConfirm / ZELConfirm, zelAlert / ZELAlert, ZELModalCenter, ZELOverlayCenter
//   Headers            ZELPageHeader, ZELHeaderBand, ZELModalHeader
//   Load states        Loadable<T>, LoadableContent<T>, ErrorStateView, ZelSpinner, humanMessage(error)
//   Small views        EmptyStateView, StatsCard, LifecycleBadge, RelativeTimeText, SectionLabel, ZELLogoPill, SendPill
//   Glyphs             AppGlyphTile(appId, fallbackSymbol, size, tint), SVGPath, AppGlyphs
//   Motion and layout  FlowWrap, BlurInText, blurIn(widget, delay), zelBlink(widget, duration), MotionEffect, Motion::*
//   Pointer            zelPointer(widget), zelHoverFill(widget, fill, cursor), zelGlass(widget, radius, fill),
//                      CursorRegistry::shared().covers(window, point)
//   Keyboard, access   zelFocusRing(widget) for every focusable control, paintFocusRing(painter, rect, widget) in
//                      delegates; ZelAccessible (role, name, state, value of a painted control)
//
// Call initResources() and ZELFonts::registerBundledFonts() once at start-up.

#include "ui/Accessible.h"
#include "ui/AsyncButton.h"
#include "ui/Binding.h"
#include "ui/Buttons.h"
#include "ui/Dialogs.h"
#include "ui/Fields.h"
#include "ui/Flow.h"
#include "ui/FocusRing.h"
#include "ui/Glyphs.h"
#include "ui/Headers.h"
#include "ui/Inputs.h"
#include "ui/LoadState.h"
#include "ui/Modal.h"
#include "ui/Motion.h"
#include "ui/MotionEffect.h"
#include "ui/Overlay.h"
#include "ui/Painting.h"
#include "ui/Pointer.h"
#include "ui/SmallViews.h"
#include "ui/Symbols.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "ui/ZelFonts.h"
#include "ui/ZelLabel.h"
