'use strict';

// The workspace frame: page table, render, navigation and the shared markup
// helpers. (Placeholder: shows the page's name only.)

const pages = ['Overview', 'Appointments', 'Calendar', 'Clients', 'Services', 'Employees', 'Waiting list', 'Reports', 'Settings'];
let page = 'Overview';
let query = '';
let statusFilter = 'All statuses';
let workspaceOwnerName = 'Workspace owner';
let workspaceOwnerPicture;

function $(selector) {
  const element = document.querySelector(selector);
  if (!element) throw new Error(`Element not found: ${selector}`);
  return element;
}

function esc(value) {
  return String(value ?? '').replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function toast(message, kind) {
  showAppAlert(message, kind);
}

function render() {
  $('#business-label').textContent = db.settings.business;
  $('#page-label').textContent = page;
  $('#content').textContent = page;
}

function navigate(name) {
  if (!workspaceReady) return;
  page = name === 'Team' ? 'Employees' : name;
  render();
}

function renderAccountAvatar(avatar, name) {
  avatar.textContent = name.slice(0, 2);
}

function updateWorkspaceIdentity() {}

function updateNotificationBar() {}

function showWorkspaceLoading() {
  $('#save-status').textContent = 'Opening workspace';
}
