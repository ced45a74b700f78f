'use strict';

// The workspace window's own frame. On the desktop the main window runs
// without the system's frame, so this script draws the window controls
// (minimise, maximise or restore, close) and makes the empty parts of the
// access screen, the workspace header and a thin strip along the top drag the
// window. In a plain browser it builds nothing and setAccessWindow only
// switches the access-borderless class.

const setAccessWindow = (() => {
  const ACCESS_WINDOW_BUTTONS = [
    { action: 'minimize', label: 'Minimize window', icon: html`<path d="M3.5 8h9"></path>` },
    {
      action: 'maximize',
      label: 'Maximize or restore window',
      icon: html`<rect x="3.5" y="3.5" width="9" height="9" rx="1"></rect>`,
    },
    { action: 'close', label: 'Close window', icon: html`<path d="M4 4l8 8M12 4l-8 8"></path>` },
  ];

  // Presses on these, or on anything inside them, belong to the control, not
  // to the window.
  const WINDOW_BAR_CONTROLS = 'button, a, input, select, textarea, .avatar, .saved';
  const ACCESS_SCREEN_CONTROLS =
    'form, label, button, input, select, textarea, .auth-form-wrap, .auth-theme';

  // Only the latest frame request may take the in-page controls away: an older
  // one that fails after a newer one was sent no longer describes the window.
  let accessWindowFrameRequest = 0;

  function setAccessWindow(borderless) {
    const native = Boolean(nativeHost);
    const classes = document.body.classList;
    classes.toggle('access-borderless', Boolean(borderless));
    classes.toggle('native-access-frame', Boolean(borderless) && native);
    classes.toggle('native-workspace-frame', !borderless && native);
    if (!native) return;

    // Both the access screens and the workspace draw their own controls, so
    // the window is frameless whichever frame was asked for.
    const request = ++accessWindowFrameRequest;
    nativeHost.core.invoke('set_access_window', { borderless: true }).catch(() => {
      if (request !== accessWindowFrameRequest) return;
      classes.remove('native-access-frame', 'native-workspace-frame');
    });
  }

  function sendAccessWindowAction(action) {
    // A window that will not move or resize has nothing to tell the owner.
    nativeHost.core.invoke('access_window_action', { action }).catch(() => {});
  }

  function isWindowBarBackground(target) {
    return target instanceof Element && !target.isContentEditable &&
      target.closest(WINDOW_BAR_CONTROLS) === null;
  }

  function isAccessScreenBackground(target) {
    if (!(target instanceof Element) || target.isContentEditable) return false;
    if (!document.body.classList.contains('native-access-frame')) return false;
    if (target.closest(ACCESS_SCREEN_CONTROLS) !== null) return false;
    const link = target.closest('a');
    return link === null || link.classList.contains('brand');
  }

  function accessWindowButtonsMarkup() {
    return html`${ACCESS_WINDOW_BUTTONS.map(({ action, label, icon }) =>
      html`<button type="button" data-access-window="${action}" aria-label="${label}" title="${label}"><svg width="16"
        height="16" viewBox="0 0 16 16" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round"
        aria-hidden="true" focusable="false">${icon}</svg></button>`)}`;
  }

  function buildWindowControls(className) {
    const bar = document.createElement('div');
    bar.className = className;
    bar.setAttribute('role', 'group');
    bar.setAttribute('aria-label', 'Window controls');
    putMarkup(bar, accessWindowButtonsMarkup());
    document.body.append(bar);
    return bar;
  }

  function buildDragStrip() {
    const strip = document.createElement('div');
    strip.className = 'workspace-drag-strip';
    strip.setAttribute('aria-hidden', 'true');
    document.body.append(strip);
    return strip;
  }

  // Title-bar behaviour: a primary press on the surface's background drags the
  // window, the second press of a double click maximises or restores it.
  function bindTitleBar(surface, isBackground) {
    if (!surface) return;
    surface.addEventListener('mousedown', (event) => {
      if (event.button !== 0 || !isBackground(event.target)) return;
      event.preventDefault();
      sendAccessWindowAction(event.detail === 2 ? 'maximize' : 'drag');
    });
    // Touch and pen presses arrive as pointers; preventing their default also
    // keeps the browser from sending the mouse presses it would imitate.
    surface.addEventListener('pointerdown', (event) => {
      if (event.pointerType === 'mouse' || !event.isPrimary || event.button !== 0) return;
      if (!isBackground(event.target)) return;
      event.preventDefault();
      sendAccessWindowAction('drag');
    });
  }

  function startAccessWindowFrame() {
    const accessBar = buildWindowControls('access-window-bar');
    const workspaceControls = buildWindowControls('workspace-window-controls');
    const dragStrip = buildDragStrip();

    for (const controls of [accessBar, workspaceControls]) {
      controls.addEventListener('click', (event) => {
        if (!(event.target instanceof Element)) return;
        const button = event.target.closest('[data-access-window]');
        if (button) sendAccessWindowAction(button.dataset.accessWindow);
      });
    }

    bindTitleBar(accessBar, isWindowBarBackground);
    bindTitleBar(document.getElementById('auth-screen'), isAccessScreenBackground);
    bindTitleBar(document.querySelector('.shell .header'), isWindowBarBackground);
    bindTitleBar(dragStrip, isWindowBarBackground);
  }

  if (nativeHost) startAccessWindowFrame();

  return setAccessWindow;
})();
