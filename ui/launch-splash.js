'use strict';

// Shows that the launch page is alive while the workspace starts.
document.addEventListener('DOMContentLoaded', () => {
  const status = document.querySelector('.splash-status');
  if (status) status.dataset.ready = 'true';
});
