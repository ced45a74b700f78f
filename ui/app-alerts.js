'use strict';

// The alert stack. (Placeholder.)

function showAppAlert(message) {
  document.getElementById('toast').textContent = message;
}

function clearAppAlerts() {
  document.getElementById('toast').replaceChildren();
}
