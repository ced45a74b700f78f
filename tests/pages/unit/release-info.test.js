'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');

const { configuredConstant, createPage, pageValue, runScripts } = require('./page-context.js');

test('installedAppVersion equals the product version the program is built with', () => {
  const page = runScripts(createPage(), 'release-info.js');
  assert.equal(pageValue(page, 'installedAppVersion'), configuredConstant('kProductVersion'));
});
