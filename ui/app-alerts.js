'use strict';

// The alert stack in the window's corner: at most three alerts, newest last,
// each leaving by itself after a while unless the owner is reading it. The
// host is a manual popover so that it stays above an open modal dialog; a web
// view without popovers keeps it as a fixed element. While alerts show, the
// room they take at the window's bottom is kept on the root, so that an open
// dialog and the end of the page keep clear of them (styles.css).

const { showAppAlert, clearAppAlerts } = (() => {
  const MAX_ALERTS = 3;
  const LONG_STAY_MS = 9000;
  const SHORT_STAY_MS = 5000;
  const ROOM_PROPERTY = '--alert-stack-room';
  const ROOM_GAP_PX = 12;

  // The first rule whose words the message holds names its kind.
  const KIND_RULES = [
    ['error', ['could not', 'cannot', 'failed', 'unable', 'error', 'not applied']],
    ['warning', ['need ', 'needs ', 'must ', 'overlap', 'time off', 'not working', 'on a break', 'does not fit']],
    ['success', ['saved', 'added', 'registered', 'updated', 'exported', 'restored', 'removed', 'marked']],
  ];
  const LOOKS = {
    success: { icon: 'Check', title: 'All set' },
    error: { icon: 'Bell', title: 'Couldn’t complete that' },
    warning: { icon: 'Clock', title: 'Please check' },
    info: { icon: 'Bell', title: 'Workspace update' },
  };

  const timers = new WeakMap();
  let roomWatch = null;
  let alertCount = 0;

  function alertKind(message) {
    const text = String(message).toLowerCase();
    const rule = KIND_RULES.find(([, words]) => words.some((word) => text.includes(word)));
    return rule ? rule[0] : 'info';
  }

  function alertHost() {
    return document.getElementById('toast');
  }

  function supportsPopover(host) {
    return typeof host.showPopover === 'function';
  }

  // Showing the popover again moves it to the top of the top layer, above a
  // dialog opened since it was first shown.
  function raiseHost(host) {
    host.removeAttribute('role');
    host.classList.add('app-alerts', 'visible');
    if (supportsPopover(host)) {
      if (host.getAttribute('popover') !== 'manual') host.setAttribute('popover', 'manual');
      if (host.matches(':popover-open')) host.hidePopover();
      host.showPopover();
    }
    keepRoom(host);
  }

  function lowerHost(host) {
    host.classList.remove('visible');
    if (supportsPopover(host) && host.matches(':popover-open')) host.hidePopover();
    keepRoom(host);
  }

  // The stack's height and its margin from the window's bottom edge, again
  // whenever the stack changes size (an alert comes or goes, the window's
  // width rewraps a message).
  function keepRoom(host) {
    if (!roomWatch && typeof ResizeObserver === 'function') {
      roomWatch = new ResizeObserver(() => keepRoom(host));
      roomWatch.observe(host);
    }
    const root = document.documentElement.style;
    const box = host.getBoundingClientRect();
    if (!host.classList.contains('visible') || box.height === 0) {
      root.removeProperty(ROOM_PROPERTY);
      return;
    }
    root.setProperty(ROOM_PROPERTY, `${Math.ceil(window.innerHeight - box.top + ROOM_GAP_PX)}px`);
  }

  function stopTimer(alert) {
    clearTimeout(timers.get(alert));
    timers.delete(alert);
  }

  function startTimer(alert) {
    stopTimer(alert);
    const stay = ['error', 'warning'].includes(alert.dataset.kind) ? LONG_STAY_MS : SHORT_STAY_MS;
    timers.set(alert, setTimeout(() => dismiss(alert), stay));
  }

  // The timer runs again only once neither the pointer nor focus is inside.
  function resumeUnlessHeld(alert) {
    if (!alert.isConnected || alert.matches(':hover') || alert.contains(document.activeElement)) return;
    startTimer(alert);
  }

  // The focus on a dismissed alert goes to the next alert, else to the
  // owner's place in the frame.
  function removeAlert(alert) {
    stopTimer(alert);
    removeKeepingPlace(alert);
  }

  function dismiss(alert) {
    const host = alert.parentElement;
    removeAlert(alert);
    if (host && !host.querySelector('.app-alert')) lowerHost(host);
  }

  function alertElement(message, kind) {
    const look = LOOKS[kind];
    const alert = document.createElement('section');
    alert.className = 'app-alert';
    alert.dataset.key = `alert:${++alertCount}`;
    alert.dataset.kind = kind;
    alert.setAttribute('role', kind === 'error' ? 'alert' : 'status');
    alert.setAttribute('aria-atomic', 'true');
    const icon = document.createElement('span');
    icon.className = 'app-alert-icon';
    putMarkup(icon, uiIcon(look.icon));
    const body = document.createElement('div');
    body.className = 'app-alert-body';
    const heading = document.createElement('strong');
    heading.className = 'app-alert-title';
    heading.textContent = look.title;
    const text = document.createElement('p');
    text.className = 'app-alert-message';
    text.textContent = message;
    body.append(heading, text);
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'app-alert-close';
    close.setAttribute('aria-label', 'Dismiss notification');
    close.textContent = '×';
    close.addEventListener('click', () => dismiss(alert));
    alert.append(icon, body, close);
    alert.addEventListener('pointerenter', () => stopTimer(alert));
    alert.addEventListener('focusin', () => stopTimer(alert));
    alert.addEventListener('pointerleave', () => resumeUnlessHeld(alert));
    alert.addEventListener('focusout', () => setTimeout(() => resumeUnlessHeld(alert)));
    return alert;
  }

  function showAppAlert(message, kind) {
    const text = String(message ?? '');
    const chosen = Object.hasOwn(LOOKS, kind ?? '') ? kind : alertKind(text);
    const host = alertHost();
    for (const alert of host.querySelectorAll('.app-alert')) {
      if (alert.querySelector('.app-alert-message').textContent === text) removeAlert(alert);
    }
    const shown = [...host.querySelectorAll('.app-alert')];
    while (shown.length >= MAX_ALERTS) removeAlert(shown.shift());
    const alert = alertElement(text, chosen);
    host.append(alert);
    raiseHost(host);
    startTimer(alert);
  }

  function clearAppAlerts() {
    const host = alertHost();
    for (const alert of host.querySelectorAll('.app-alert')) stopTimer(alert);
    host.replaceChildren();
    lowerHost(host);
  }

  return { showAppAlert, clearAppAlerts };
})();
